/*
 * Turns the host part of a URL into one canonical spelling, or none when it is invalid. Bracketed
 * text goes to the IPv6 parser. Anything else is percent-decoded and converted to lower-case ASCII
 * first, and only then tested for being an IPv4 address, so an encoded or upper-case spelling of
 * an address is recognised too. A host whose last label is a number must parse as IPv4; it never
 * falls back to being a domain.
 */
#include "url/host.hpp"

#include "client/ascii_case.hpp"

#include <kuv/part-http/percent.hpp>

#include <kuv/base/utf8.hpp>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kuv::http::detail {
namespace {

// inet_pton checks the syntax, and the address is then written anew from its eight 16-bit pieces.
// For example, "2001:db8:0:0:1:0:0:1" becomes "[2001:db8::1:0:0:1]": of two equal runs the first
// is compressed.
std::optional<std::string> parse_ipv6(std::string_view inside) {
    std::string text(inside);
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return std::nullopt;
    std::array<unsigned, 8> pieces{};
    for (std::size_t i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    // The first longest run of two or more zero pieces is compressed.
    std::size_t best_start = 8, best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        // A strict comparison, so a later run of equal length does not replace the first, and a
        // single zero piece is never compressed.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // The piece before the run has already written one colon, so one more is enough unless
            // the run opens the address.
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        out += fmt::format("{:x}", pieces[i]);
        if (i != 7) out += ':';
    }
    return out + "]";
}

// Reads "0x" as hexadecimal and another leading zero as octal, so "010" is 8 and "09" is refused.
// A bare "0x" has no digits left and counts as 0.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
        if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays out of range without overflowing
    }
    return value;
}

std::vector<std::string_view> split_labels(std::string_view host) {
    std::vector<std::string_view> labels;
    while (true) {
        auto dot = host.find('.');
        labels.push_back(host.substr(0, dot));
        if (dot == std::string_view::npos) return labels;
        host.remove_prefix(dot + 1);
    }
}

// Looks at the last label, ignoring one trailing dot. All digits are enough even if they form no
// valid number: "a.09" counts as numeric, and parse_ipv4() then refuses the whole host.
bool ends_in_number(std::string_view host) {
    auto labels = split_labels(host);
    if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
    auto last = labels.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return parse_ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
           (last[1] == 'x' || last[1] == 'X');
}

std::optional<std::string> parse_ipv4(std::string_view host) {
    auto labels = split_labels(host);
    if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
    if (labels.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto label : labels) {
        auto number = parse_ipv4_number(label);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                       address & 0xFF);
}

bool is_forbidden_domain_byte(unsigned char c) {
    static constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    return c <= 0x1F || c == 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    bool ascii = std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    if (ascii) {
        out = ascii_lowercase(domain);
    } else {
        // Checked first because GLib expects UTF-8.
        if (!utf8::is_valid(domain)) return std::nullopt;
        std::unique_ptr<gchar, decltype(&g_free)> converted(g_hostname_to_ascii(domain.c_str()), &g_free);
        if (!converted) return std::nullopt;
        out = ascii_lowercase(converted.get());
    }
    // Tested on the converted text, so forbidden characters are caught whether they were written
    // plainly, percent-encoded or produced by the conversion.
    if (out.empty() || std::any_of(out.begin(), out.end(), [](char c) {
            return is_forbidden_domain_byte(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '[') {
        if (text.back() != ']') return std::nullopt;
        return parse_ipv6(text.substr(1, text.size() - 2));
    }
    auto domain = domain_to_ascii(percent_decode(text));
    if (!domain) return std::nullopt;
    if (ends_in_number(*domain)) return parse_ipv4(*domain);
    return domain;
}

}  // namespace kuv::http::detail
