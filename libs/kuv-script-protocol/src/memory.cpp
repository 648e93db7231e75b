/*
 * Turns a memory size from JSON, given as a byte count or as text with a unit, into bytes.
 * read_input takes non-negative integers as they are and hands strings to parse_memory_size, which
 * works in 128-bit integers so that decimal fractions stay exact. Sizes that are not a whole
 * number of bytes within 64 bits are refused, not rounded or clamped.
 */
#include <kuv/script-protocol/memory.hpp>

#include <kuv/base/utf8.hpp>

#include <array>
#include <limits>

namespace kuv::script::memory {

namespace {

__extension__ typedef unsigned __int128 u128; // exact products of 64-bit counts

struct Unit {
    std::string_view name;
    std::uint64_t factor;
};

// Names are in lower case because unit_factor lowers its input before comparing. The empty name
// serves numbers without a unit. Single letters are decimal, so 1k is 1000 and 1kib is 1024.
constexpr std::array<Unit, 14> units{{
    {"", 1}, {"b", 1}, {"k", 1000}, {"kb", 1000}, {"m", 1000000}, {"mb", 1000000},
    {"g", 1000000000}, {"gb", 1000000000}, {"t", 1000000000000}, {"tb", 1000000000000},
    {"kib", 1024}, {"mib", 1048576}, {"gib", 1073741824}, {"tib", 1099511627776},
}};

std::optional<std::uint64_t> unit_factor(std::string_view unit) {
    std::string lower(unit);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : units) {
        if (entry.name == lower) return entry.factor;
    }
    return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// N × 10 + digit, refusing overflow of 128 bits.
bool push_digit(u128& n, char digit) {
    constexpr u128 max = ~u128{0};
    auto d = static_cast<unsigned>(digit - '0');
    // The limit is rearranged so that the test itself cannot overflow: n up to (max - d) / 10
    // guarantees that n * 10 + d fits.
    if (n > (max - d) / 10) return false;
    n = n * 10 + d;
    return true;
}

} // namespace

std::optional<std::uint64_t> parse_memory_size(std::string_view text) {
    text = utf8::trim(text);
    std::size_t number_end = 0;
    while (number_end < text.size() && (is_digit(text[number_end]) || text[number_end] == '.')) ++number_end;
    std::string_view number = text.substr(0, number_end);
    auto factor = unit_factor(utf8::trim(text.substr(number_end)));
    if (!factor) return std::nullopt;

    auto point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
    if (whole.empty()) return std::nullopt;
    // Digits are required on both sides of a point, and only one point may appear: 5. and 1.2.3
    // are refused here, .5 just above.
    if (point != std::string_view::npos && (fraction.empty() || fraction.find('.') != std::string_view::npos)) {
        return std::nullopt;
    }

    // The fraction's digits are appended to n while scale grows tenfold for each, so 1.5 becomes n
    // = 15 with scale = 10.
    u128 n = 0;
    u128 scale = 1;
    for (char c : whole) {
        if (!push_digit(n, c)) return std::nullopt;
    }
    for (char c : fraction) {
        if (!push_digit(n, c) || !push_digit(scale, '0')) return std::nullopt;
    }
    if (n != 0 && *factor > ~u128{0} / n) return std::nullopt;
    u128 bytes = n * *factor;
    // 1.5kb gives 15 * 1000 / 10 = 1500 bytes; 1.5b leaves a remainder of 5 and is refused.
    if (bytes % scale != 0) return std::nullopt;
    bytes /= scale;
    if (bytes > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

std::expected<std::uint64_t, std::string> read_input(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Covers non-negative numbers stored as signed. Negative ones and floats, even whole ones such
    // as 1.0, go on to the last error.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    if (value.is_string()) {
        if (auto bytes = parse_memory_size(value.get_ref<const std::string&>())) return *bytes;
        return std::unexpected(
            std::string("memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB"));
    }
    return std::unexpected(std::string("data did not match any variant of untagged enum Input"));
}

} // namespace kuv::script::memory
