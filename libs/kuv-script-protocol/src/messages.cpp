/*
 * Builds the wording of decoding faults as plain strings, without reading input or placing the
 * fault in the text. describe renders a refused JSON value, and its result fits the description
 * argument of invalid_type, which is how LineReader::refuse_value combines them.
 */
#include "messages.hpp"

#include <fmt/format.h>

namespace kuv::script::messages {

std::string describe_float(double value) {
    return fmt::format("floating point `{}`", format_double(value));
}

// Scalars are shown with their value, arrays and objects by kind alone, so their contents never
// enter the message. A string is quoted whole, so the message grows with it.
std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: return describe_float(value.get<double>());
    // Quoting escapes line breaks and other control characters, which keeps the message on one
    // line.
    case Json::value_t::string: return "string " + script::quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
    case Json::value_t::binary: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::null:
    case Json::value_t::discarded: break;
    }
    return "null";
}

std::string invalid_type(std::string_view description, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", description, expected);
}

std::string invalid_value(std::string_view description, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", description, expected);
}

// For example, length 1 with "struct Request with 2 elements" gives: invalid length 1, expected
// struct Request with 2 elements.
std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

// The wording follows the number of names: one stands alone, two are joined by "or", and three
// give: one of `a`, `b`, `c`.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string list;
    if (expected.size() == 1) {
        list = fmt::format("`{}`", expected[0]);
    } else if (expected.size() == 2) {
        list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i > 0) list += ", ";
            list += fmt::format("`{}`", expected[i]);
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", name, list);
}

std::string elements_in_sequence(std::size_t count) {
    // Only a count of 1 is singular; 0 takes the plural form too.
    return count == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", count);
}

} // namespace kuv::script::messages
