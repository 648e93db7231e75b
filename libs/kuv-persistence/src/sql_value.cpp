#include <kuv/persistence/sql_value.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <cmath>

namespace kuv::persistence {

namespace {

// A text quoted and escaped the way a debug form shows it.
std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
            else out += c;
        }
    }
    return out + "\"";
}

// The shortest text that reads back to the same double: exponent form for
// very large and very small magnitudes, else decimal with a point.
std::string real_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude >= 1e16 || (magnitude != 0 && magnitude < 0.0001);
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                             exponent ? std::chars_format::scientific : std::chars_format::fixed)
                   .ptr;
    std::string text(buffer, end);
    if (!exponent) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // to_chars writes "1e+16" and "1.5e-05"; the debug form wants "1e16" and "1.5e-5".
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string power = text.substr(e + 1);
    const bool negative = power.front() == '-';
    power.erase(0, power.find_first_not_of("+-"));
    power.erase(0, std::min(power.find_first_not_of('0'), power.size() - 1));
    return mantissa + "e" + (negative ? "-" : "") + power;
}

} // namespace

PersistResult<std::string> SqlValue::as_text() const {
    if (auto text = text_if()) return *text;
    return fail(PersistenceErrorKind::Decode, fmt::format("expected TEXT, found {}", debug()));
}

std::string SqlValue::debug() const {
    switch (kind()) {
    case Kind::Null: return "Null";
    case Kind::Int: return fmt::format("Int({})", *as_int());
    case Kind::Real: return fmt::format("Real({})", real_text(*as_real()));
    case Kind::Text: return fmt::format("Text({})", debug_quoted(*text_if()));
    case Kind::Blob: return fmt::format("Blob([{}])", fmt::join(*as_blob(), ", "));
    }
    return {};
}

std::string quote_ident(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace kuv::persistence
