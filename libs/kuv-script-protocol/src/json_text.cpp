/*
 * Turns JSON values into compact text and quotes strings for messages. write_json lets
 * write_json_atom try first and handles strings, arrays and objects itself, appending to one
 * shared output string as it recurses. Floats go through format_double, which lays out the digits
 * and exponent that shortest_digits extracts. quoted stands apart: it builds a literal with
 * brace-style escapes for messages, not JSON.
 */
#include <kuv/script-protocol/json_text.hpp>

#include "escaping.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kuv::script {

namespace {

// Digits and decimal exponent of the shortest round-trip form: value equals
// 0.digits × 10^point_position, read as digits with the point inserted.
struct ShortestDigits {
    std::string digits;
    int exponent = 0; // value = digits × 10^exponent
};

ShortestDigits shortest_digits(double magnitude) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    auto e = text.find('e');
    ShortestDigits result;
    for (char c : text.substr(0, e)) {
        if (c != '.') result.digits.push_back(c);
    }
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // The scientific exponent belongs to the first digit; moving the point behind the last digit
    // lowers it by size - 1. For 1.5e+00 the digits are 15 and the exponent is 0 - 2 + 1 = -1.
    result.exponent = exponent - static_cast<int>(result.digits.size()) + 1;
    return result;
}

// False for control characters and for invisible or direction-changing ones such as U+200B and
// U+202E, which would vanish or reorder the text around them.
bool is_printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
    if (c == 0xad || c == 0x2028 || c == 0x2029 || c == 0xfeff) return false;
    if (c >= 0x200b && c <= 0x200f) return false;
    if (c >= 0x202a && c <= 0x202e) return false;
    if (c >= 0x2060 && c <= 0x206f) return false;
    return true;
}

} // namespace

std::string format_double(double value) {
    std::string out;
    // signbit also catches negative zero, which a comparison with 0 would miss; it is written as
    // -0.0.
    if (std::signbit(value)) out.push_back('-');
    double magnitude = std::fabs(value);
    if (magnitude == 0) {
        out += "0.0";
        return out;
    }
    auto [digits, k] = shortest_digits(magnitude);
    const int length = static_cast<int>(digits.size());
    const int point = length + k; // digits before the decimal point
    // Whole numbers of up to 16 digits are padded with zeros and keep .0, so they still read as
    // floats. 1e15 has k = 15 and point = 16 and is written out; 1e16 has point = 17 and takes the
    // exponent form.
    if (k >= 0 && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // Here -point zeros follow the decimal point. 0.00015 has digits 15 and k = -5, so point =
        // -3 gives three zeros; 1e-6 has point = -5 and already takes the exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out += fmt::format("e{}", point - 1);
    }
    return out;
}

// Returns false with out untouched for strings, binary values, arrays and objects, so the caller
// can go on to write them.
bool write_json_atom(const Json& value, std::string& out) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; return true;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case Json::value_t::number_integer: out += fmt::format("{}", value.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: out += fmt::format("{}", value.get<std::uint64_t>()); return true;
    case Json::value_t::number_float: {
        double number = value.get<double>();
        // JSON has no spelling for infinity or NaN, so both become null.
        out += std::isfinite(number) ? format_double(number) : "null";
        return true;
    }
    default: return false;
    }
}

void write_json(const Json& value, std::string& out) {
    if (write_json_atom(value, out)) return;
    switch (value.type()) {
    case Json::value_t::string: write_json_string(value.get_ref<const std::string&>(), out); break;
    case Json::value_t::binary: out += "[]"; break;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first) out.push_back(',');
            first = false;
            write_json(element, out);
        }
        out.push_back(']');
        break;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out.push_back(',');
            first = false;
            write_json_string(key, out);
            out.push_back(':');
            write_json(member, out);
        }
        out.push_back('}');
        break;
    }
    default: break; // written by write_json_atom
    }
}

std::string to_json_text(const Json& value) {
    std::string out;
    write_json(value, out);
    return out;
}

std::string quoted(std::string_view text, NulEscape nul) {
    std::string out = "\"";
    append_escaped(
        text, out,
        [nul](char32_t c) -> std::optional<std::string> {
            if (c == U'\0' && nul == NulEscape::Zero) return "\\0";
            switch (c) {
            case U'"': return "\\\"";
            case U'\\': return "\\\\";
            case U'\t': return "\\t";
            case U'\r': return "\\r";
            case U'\n': return "\\n";
            default:
                if (is_printable(c)) return std::nullopt;
                return fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
            }
        },
        [](unsigned char byte) { return fmt::format("\\x{{{:02x}}}", byte); });
    out.push_back('"');
    return out;
}

} // namespace kuv::script
