// The text of a device's actor id, held once per process however many
// registers name it: every field a device wrote carries its actor twice (in
// the counters and in the tips), and one device writes nearly everything.
//
//   Actor actor("0123456789abcdef0123456789abcdef");
//   std::string_view text = actor;         // compares and orders by bytes
//
// Texts are kept for the life of the process, one copy each; the number of
// devices that ever wrote a document read here bounds them.
#pragma once

#include <compare>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace ostrel {

class Actor {
public:
    Actor();
    // Deliberately implicit: registers are written and searched with texts.
    Actor(std::string_view text); // NOLINT(google-explicit-constructor)
    Actor(const std::string& text) : Actor(std::string_view(text)) {} // NOLINT(google-explicit-constructor)
    Actor(const char* text) : Actor(std::string_view(text)) {}        // NOLINT(google-explicit-constructor)

    [[nodiscard]] const std::string& text() const { return *m_text; }
    operator std::string_view() const { return *m_text; } // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::size_t size() const { return m_text->size(); }

    // One text is held once, so equal texts share the address.
    friend bool operator==(const Actor& a, const Actor& b) { return a.m_text == b.m_text; }
    friend std::strong_ordering operator<=>(const Actor& a, const Actor& b) {
        return a.m_text == b.m_text ? std::strong_ordering::equal : *a.m_text <=> *b.m_text;
    }
    friend bool operator==(const Actor& a, std::string_view b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const Actor& a, std::string_view b) { return std::string_view(*a.m_text) <=> b; }
    // Without these a std::string or a literal would convert either way.
    friend bool operator==(const Actor& a, const std::string& b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const Actor& a, const std::string& b) { return *a.m_text <=> b; }
    friend bool operator==(const Actor& a, const char* b) { return *a.m_text == b; }
    friend std::strong_ordering operator<=>(const Actor& a, const char* b) { return std::string_view(*a.m_text) <=> b; }
    friend std::ostream& operator<<(std::ostream& out, const Actor& actor) { return out << actor.text(); }

private:
    const std::string* m_text;
};

} // namespace ostrel
