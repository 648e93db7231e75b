#include <ostrel/model/fields.hpp>
#include <ostrel/model/held_text.hpp>

#include <array>
#include <mutex>
#include <set>
#include <utility>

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

using TextSet = std::set<std::string, std::less<>>;

// The process's held texts, never removed, so their addresses stay valid.
// Documents are read on worker threads too.
struct ProcessTexts {
    std::mutex lock;
    TextSet texts;
};

ProcessTexts& process_texts() {
    static ProcessTexts held;
    return held;
}

// The texts of the scope open on this thread, if any.
thread_local TextSet* scope_texts = nullptr;

const std::string* held_text(std::string_view text) {
    if (const std::string* known = known_field_name(text)) return known;
    // Nearly every register names the device the last one named.
    thread_local const std::string* last = nullptr;
    if (last && *last == text) return last;
    ProcessTexts& held = process_texts();
    {
        const std::scoped_lock guard(held.lock);
        auto found = held.texts.find(text);
        if (found == held.texts.end() && !scope_texts) found = held.texts.emplace(text).first;
        if (found != held.texts.end()) {
            last = &*found;
            return last;
        }
    }
    // A scope's text is never remembered as the last: it may be released.
    return &*scope_texts->emplace(text).first;
}

} // namespace

HeldText::HeldText() : m_text(held_text({})) {}

HeldText::HeldText(std::string_view text) : m_text(held_text(text)) {}

HeldTextScope::HeldTextScope() : m_outermost(scope_texts == nullptr) {
    if (m_outermost) scope_texts = new TextSet();
}

HeldTextScope::~HeldTextScope() {
    if (m_outermost) delete std::exchange(scope_texts, nullptr);
}

bool HeldTextScope::keep() {
    if (!m_outermost) return true;
    ProcessTexts& held = process_texts();
    // A text another thread held meanwhile stays with the scope until it
    // ends, so its holders can still read it to take the process's copy.
    TextSet taken_elsewhere;
    const std::scoped_lock guard(held.lock);
    while (!scope_texts->empty()) {
        // The node moves whole, so the text keeps its address.
        auto moved = held.texts.insert(scope_texts->extract(scope_texts->begin()));
        if (!moved.inserted) taken_elsewhere.insert(std::move(moved.node));
    }
    scope_texts->swap(taken_elsewhere);
    return scope_texts->empty();
}

std::size_t held_text_count() {
    ProcessTexts& held = process_texts();
    const std::scoped_lock guard(held.lock);
    return held.texts.size();
}

} // namespace ostrel
