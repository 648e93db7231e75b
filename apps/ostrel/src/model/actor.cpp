#include <ostrel/model/actor.hpp>

#include <mutex>
#include <set>

namespace ostrel {

namespace {

// The held texts, never removed, so their addresses stay valid. Documents
// are read on worker threads too.
const std::string* held_text(std::string_view text) {
    // Nearly every register names the device the last one named.
    thread_local const std::string* last = nullptr;
    if (last && *last == text) return last;
    static std::mutex lock;
    static std::set<std::string, std::less<>> texts;
    const std::scoped_lock guard(lock);
    auto found = texts.find(text);
    if (found == texts.end()) found = texts.emplace(text).first;
    last = &*found;
    return last;
}

} // namespace

Actor::Actor() : m_text(held_text({})) {}

Actor::Actor(std::string_view text) : m_text(held_text(text)) {}

} // namespace ostrel
