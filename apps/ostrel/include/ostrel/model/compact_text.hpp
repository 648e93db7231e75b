// A text in little room: a short one in place, a longer one in a heap block
// of exactly its size. CompactText, a field value, takes 16 bytes and keeps
// up to 15 (a flag, a date, a colour) in place, half the room of a
// std::string, which every register's tip would otherwise take.
// DocumentId takes 40 and keeps the 32 characters of an id in place, which
// a std::string would put in a block of its own.
//
//   CompactText value("2026-03-01");   // in place
//   std::string_view text = value;     // compares and orders by bytes
//
// Texts up to 4 GiB; a longer one throws std::length_error.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel {

// `in_place_bytes` + 1 is a multiple of 8, so the text has no padding, and
// at least 12, the room of a heap block's address and size.
template <std::size_t in_place_bytes>
class BasicCompactText {
public:
    BasicCompactText() { set_in_place_size(0); }
    // Deliberately implicit: a value is written and compared as a text.
    BasicCompactText(std::string_view text) { take(text); }                           // NOLINT(google-explicit-constructor)
    BasicCompactText(const std::string& text) : BasicCompactText(std::string_view(text)) {} // NOLINT(google-explicit-constructor)
    BasicCompactText(const char* text) : BasicCompactText(std::string_view(text)) {}        // NOLINT(google-explicit-constructor)
    BasicCompactText(const BasicCompactText& other) : BasicCompactText(other.view()) {}
    BasicCompactText(BasicCompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.set_in_place_size(0);
    }
    BasicCompactText& operator=(const BasicCompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    BasicCompactText& operator=(BasicCompactText&& other) noexcept {
        if (this == &other) return *this;
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.set_in_place_size(0);
        return *this;
    }
    BasicCompactText& operator=(std::string_view text) { return assign(text); }
    BasicCompactText& operator=(const std::string& text) { return assign(text); }
    BasicCompactText& operator=(const char* text) { return assign(text); }
    ~BasicCompactText() { release(); }

    BasicCompactText& assign(std::string_view text) {
        // The text may lie inside this one's block: it is copied before the block goes.
        BasicCompactText copy(text);
        *this = std::move(copy);
        return *this;
    }

    [[nodiscard]] std::string_view view() const {
        if (in_place()) return {m_bytes, static_cast<std::size_t>(m_bytes[tag_at])};
        return {heap_data(), heap_size()};
    }
    operator std::string_view() const { return view(); } // NOLINT(google-explicit-constructor)
    // Implicit too: a document's id was a std::string, and readers still take one.
    operator std::string() const { return std::string(view()); } // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::size_t size() const { return view().size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const char* data() const { return view().data(); }

    friend bool operator==(const BasicCompactText& a, const BasicCompactText& b) { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const BasicCompactText& a, const BasicCompactText& b) { return a.view() <=> b.view(); }
    friend bool operator==(const BasicCompactText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const BasicCompactText& a, std::string_view b) { return a.view() <=> b; }
    // Without these a std::string or a literal would convert either way.
    friend bool operator==(const BasicCompactText& a, const std::string& b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const BasicCompactText& a, const std::string& b) {
        return a.view() <=> std::string_view(b);
    }
    friend bool operator==(const BasicCompactText& a, const char* b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const BasicCompactText& a, const char* b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const BasicCompactText& text) { return out << text.view(); }

private:
    // The last byte tells the two forms apart: the size of a text in place
    // (0 to in_place_bytes), or `on_heap`, with the block's address in the first eight
    // bytes and its size in the next four.
    static_assert((in_place_bytes + 1) % 8 == 0 && in_place_bytes + 1 >= sizeof(char*) + sizeof(std::uint32_t));
    static constexpr std::size_t tag_at = in_place_bytes;
    static constexpr char on_heap = 0x7f;
    static constexpr std::size_t in_place_capacity = tag_at;
    alignas(char*) char m_bytes[in_place_bytes + 1];

    [[nodiscard]] bool in_place() const { return m_bytes[tag_at] != on_heap; }
    void set_in_place_size(std::size_t size) { m_bytes[tag_at] = static_cast<char>(size); }
    [[nodiscard]] const char* heap_data() const {
        const char* data = nullptr;
        std::memcpy(&data, m_bytes, sizeof data);
        return data;
    }
    [[nodiscard]] std::size_t heap_size() const {
        std::uint32_t size = 0;
        std::memcpy(&size, m_bytes + sizeof(char*), sizeof size);
        return size;
    }

    void take(std::string_view text) {
        if (text.size() <= in_place_capacity) {
            if (!text.empty()) std::memcpy(m_bytes, text.data(), text.size());
            set_in_place_size(text.size());
            return;
        }
        if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long to hold");
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(m_bytes, &data, sizeof data);
        std::memcpy(m_bytes + sizeof data, &size, sizeof size);
        m_bytes[tag_at] = on_heap;
    }

    void release() noexcept {
        if (!in_place()) delete[] heap_data();
        set_in_place_size(0);
    }
};

using CompactText = BasicCompactText<15>;
using DocumentId = BasicCompactText<39>;
static_assert(sizeof(CompactText) == 16);
static_assert(sizeof(DocumentId) == 40);

} // namespace ostrel
