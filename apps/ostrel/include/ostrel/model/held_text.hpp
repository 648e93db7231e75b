// A short text held once per process however many values name it: a
// device's actor id, which every field it wrote carries twice (in the
// counters and in the tips), and a field name, which every document repeats.
//
//   HeldText name("title");
//   std::string_view text = name;          // compares and orders by bytes
//
// Texts are kept for the life of the process, one copy each; the devices and
// field names of the documents read here bound them.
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

} // namespace ostrel
