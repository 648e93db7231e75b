// A short text held once per process however many values name it: a
// device's actor id, which every field it wrote carries twice (in the
// counters and in the tips), and a field name, which every document repeats.
//
//   HeldText name("title");
//   std::string_view text = name;          // compares and orders by bytes
//
// Texts are kept for the life of the process, one copy each; the devices and
// field names of the documents accepted here bound them. A text first met
// while a HeldTextScope is open on the thread is held by the scope alone
// until the scope keeps it, so what a refused document named is released
// with the scope:
//
//   HeldTextScope scope;
//   Document read = ...;            // names held by the scope
//   if (accepted(read)) scope.keep(); // else released when the scope ends
#pragma once

#include <compare>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace ostrel {

class HeldText {
public:
    HeldText();
    // Deliberately implicit: maps keyed by held texts are written and searched with texts.
    HeldText(std::string_view text); // NOLINT(google-explicit-constructor)
    HeldText(const std::string& text) : HeldText(std::string_view(text)) {} // NOLINT(google-explicit-constructor)
    HeldText(const char* text) : HeldText(std::string_view(text)) {}        // NOLINT(google-explicit-constructor)

    // No text at all: what a map that keeps one entry in place marks its
    // other forms with. Only is_none() may be asked of it.
    [[nodiscard]] static HeldText none() { return HeldText(nullptr); }
    [[nodiscard]] bool is_none() const { return m_text == nullptr; }

    [[nodiscard]] const std::string& text() const { return *m_text; }
    operator std::string_view() const { return *m_text; } // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::size_t size() const { return m_text->size(); }

    // One text is held once, so equal texts share the address.
    friend bool operator==(const HeldText& a, const HeldText& b) { return a.m_text == b.m_text; }
    friend std::strong_ordering operator<=>(const HeldText& a, const HeldText& b) {
        return a.m_text == b.m_text ? std::strong_ordering::equal : *a.m_text <=> *b.m_text;
    }
    friend bool operator==(const HeldText& a, std::string_view b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const HeldText& a, std::string_view b) {
        return std::string_view(*a.m_text) <=> b;
    }
    // Without these a std::string or a literal would convert either way.
    friend bool operator==(const HeldText& a, const std::string& b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const HeldText& a, const std::string& b) { return *a.m_text <=> b; }
    friend bool operator==(const HeldText& a, const char* b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const HeldText& a, const char* b) {
        return std::string_view(*a.m_text) <=> b;
    }
    friend std::ostream& operator<<(std::ostream& out, const HeldText& held) { return out << held.text(); }

private:
    explicit HeldText(std::nullptr_t) : m_text(nullptr) {}

    const std::string* m_text;
};

// Holds the texts first met on this thread while it is open, and releases
// them when it ends unless they were kept. A scope opened inside another
// leaves its texts to the outer one. Values holding a scope's texts must end
// before it unless it kept them.
class HeldTextScope final {
public:
    HeldTextScope();
    ~HeldTextScope();
    HeldTextScope(const HeldTextScope&) = delete;
    HeldTextScope& operator=(const HeldTextScope&) = delete;

    // Moves the scope's texts to the process's, where they stay at the same
    // addresses. False when another thread held one of the same texts in the
    // meantime: values holding the scope's copy must then take their texts
    // again, as equal held texts share one address.
    [[nodiscard]] bool keep();

private:
    bool m_outermost;
};

// How many texts the process holds, for tests of what stays held.
[[nodiscard]] std::size_t held_text_count();

} // namespace ostrel
