#include <kuv/base/decimal.hpp>

#include <charconv>
#include <limits>

namespace kuv {

std::optional<double> parse_decimal(std::string_view text) {
    // from_chars refuses a leading plus, which the syntax allows once.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // An out-of-range magnitude still has a value (infinity or zero) in the
    // standard syntax; from_chars reports it but leaves `value` untouched.
    if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
        const bool negative = text.starts_with('-');
        const auto exponent_at = text.find_first_of("eE");
        const bool tiny = exponent_at != std::string_view::npos && text.substr(exponent_at + 1).starts_with('-');
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace kuv
