// A field value in 16 bytes: a text of up to 15 bytes (a flag, a date, a
// colour) in place, a longer one in a heap block of exactly its size. Half
// the room of a std::string, which every register's tip would otherwise take.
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

class CompactText {
public:
    CompactText() { set_in_place_size(0); }
    // Deliberately implicit: a value is written and compared as a text.
    CompactText(std::string_view text) { take(text); }                           // NOLINT(google-explicit-constructor)
    CompactText(const std::string& text) : CompactText(std::string_view(text)) {} // NOLINT(google-explicit-constructor)
    CompactText(const char* text) : CompactText(std::string_view(text)) {}        // NOLINT(google-explicit-constructor)
    CompactText(const CompactText& other) : CompactText(other.view()) {}
    CompactText(CompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.set_in_place_size(0);
    }
    CompactText& operator=(const CompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this == &other) return *this;
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.set_in_place_size(0);
        return *this;
    }
    CompactText& operator=(std::string_view text) { return assign(text); }
    CompactText& operator=(const std::string& text) { return assign(text); }
    CompactText& operator=(const char* text) { return assign(text); }
    ~CompactText() { release(); }

    CompactText& assign(std::string_view text) {
        // The text may lie inside this one's block: it is copied before the block goes.
        CompactText copy(text);
        *this = std::move(copy);
        return *this;
    }

    [[nodiscard]] std::string_view view() const {
        if (in_place()) return {m_bytes, static_cast<std::size_t>(m_bytes[tag_at])};
        return {heap_data(), heap_size()};
    }
    operator std::string_view() const { return view(); } // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::size_t size() const { return view().size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }

    friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const CompactText& a, const CompactText& b) { return a.view() <=> b.view(); }
    friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactText& a, std::string_view b) { return a.view() <=> b; }
    // Without these a std::string or a literal would convert either way.
    friend bool operator==(const CompactText& a, const std::string& b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactText& a, const std::string& b) {
        return a.view() <=> std::string_view(b);
    }
    friend bool operator==(const CompactText& a, const char* b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactText& a, const char* b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }

private:
    // The last byte tells the two forms apart: the size of a text in place
    // (0 to 15), or `on_heap`, with the block's address in the first eight
    // bytes and its size in the next four.
    static constexpr std::size_t tag_at = 15;
    static constexpr char on_heap = 0x7f;
    static constexpr std::size_t in_place_capacity = tag_at;
    alignas(char*) char m_bytes[16];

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

static_assert(sizeof(CompactText) == 16);

} // namespace ostrel
