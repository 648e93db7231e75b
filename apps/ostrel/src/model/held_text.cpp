#include <ostrel/model/fields.hpp>
#include <ostrel/model/held_text.hpp>

#include <array>
#include <mutex>
#include <set>

namespace ostrel {

namespace {

// The field names nearly every document carries, found without the lock.
const std::string* known_field_name(std::string_view text) {
    static const std::array<std::string, 10> names = {
        std::string(field::title), std::string(field::body),    std::string(field::done),
        std::string(field::trash), std::string(field::star),    std::string(field::due),
        std::string(field::day),   std::string(field::parent),  std::string(field::created),
        std::string(field::color)};
    for (const std::string& name : names) {
        if (name == text) return &name;
    }
    return nullptr;
}

// The held texts, never removed, so their addresses stay valid. Documents
// are read on worker threads too.
const std::string* held_text(std::string_view text) {
    if (const std::string* known = known_field_name(text)) return known;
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

HeldText::HeldText() : m_text(held_text({})) {}

HeldText::HeldText(std::string_view text) : m_text(held_text(text)) {}

} // namespace ostrel
