// Keys and creation sites shared by every reactive handle.
//
// A ReactiveKey names a node (signal, memo, effect) or an owner in one of the
// runtime's generational arenas. A key whose slot was freed stays stale for
// good, even after the slot is reused, so handles may outlive what they name.
#pragma once

#include <bit>
#include <cstdint>
#include <source_location>
#include <string>

namespace kuv {

struct ReactiveKey {
    std::uint32_t version = 1;
    std::uint32_t index = 0xFFFF'FFFFu;

    // Version 1 at the largest index: never names a live entry.
    static constexpr ReactiveKey null() noexcept { return {}; }
    constexpr bool is_null() const noexcept { return *this == null(); }
    // The index, taken from the key as one word: read as a field of a key
    // loaded whole, it often goes through a vector register first, a round
    // trip on the way to the slot the key names.
    constexpr std::uint32_t slot_index() const noexcept {
        return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(*this) >> 32);
    }
    // One 64-bit comparison: keys are compared on every read.
    friend constexpr bool operator==(ReactiveKey a, ReactiveKey b) noexcept {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }
};

// The source position of the code that created a node; panics and warnings
// show it as "file:line:column". Taken from the caller through a defaulted
// parameter: `void f(CreationSite site = {})`.
struct CreationSite {
    const char* file = "";
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    constexpr CreationSite(std::source_location location = std::source_location::current()) noexcept
        : file(location.file_name()), line(location.line()), column(location.column()) {}
    constexpr CreationSite(const char* file_name, std::uint32_t line_number, std::uint32_t column_number) noexcept
        : file(file_name), line(line_number), column(column_number) {}

    std::string display() const;
};

} // namespace kuv
