/*
 * Parses single response lines and header values, and answers malformed input with an empty result
 * or status 0 instead of an error. Status and length both go through one strict decimal reader,
 * which also refuses numbers too large for the wanted type. Nothing is remembered between calls,
 * so collecting the lines of a head is up to the caller.
 */
#include "response_head.hpp"

#include <kuv/base/utf8_lossy.hpp>

#include <charconv>
#include <limits>

namespace kuv::http {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal digits with an optional leading "+", nothing else.
template <class Number>
std::optional<Number> unsigned_decimal(std::string_view text) {
    // `std::from_chars` does not accept a plus sign, so one is removed first: "+42" gives 42,
    // while "++42", "-1" and "+" give none.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fit and use up the whole text: for 16 bits, both "70000" and "200x" give
    // none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint16_t> status_of_line(std::string_view line) {
    if (line.size() < 5 || !line.starts_with("HTTP/")) return std::nullopt;
    std::size_t start = line.find_first_of(" \t");
    if (start == std::string_view::npos) return 0;
    start = line.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) return 0;
    // The reason phrase may be missing: in "HTTP/2 200" no blank follows the status, and the end
    // becomes the line's size, 10, which leaves "200" from position 7.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    return unsigned_decimal<std::uint16_t>(line.substr(start, end - start)).value_or(0);
}

std::optional<Header> header_of_line(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Broken sequences never swallow the colon or a space, so each side is
    // made valid on its own.
    return Header{utf8::lossy(trimmed(line.substr(0, colon))), utf8::lossy(trimmed(line.substr(colon + 1)))};
}

std::optional<std::uint64_t> announced_length(const Headers& headers) {
    // Content-Length counts the coded bytes, so it does not tell the size of the decoded body.
    if (const auto coding = header_value(headers, "content-encoding");
        coding && !header_name_equals(*coding, "identity"))
        return std::nullopt;
    const auto length = header_value(headers, "content-length");
    if (!length) return std::nullopt;
    return unsigned_decimal<std::uint64_t>(trimmed(*length));
}

// Rounds towards zero, so 1900 µs gives 1 and 999 µs gives 0; a negative duration gives 0.
std::int64_t whole_milliseconds(std::chrono::nanoseconds duration) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return std::max<std::int64_t>(milliseconds, 0);
}

}  // namespace kuv::http
