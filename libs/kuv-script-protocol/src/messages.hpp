// The decoding messages that reach the automation driver behind
// "bad request: ", and the descriptions of refused JSON values in them.
#pragma once

#include <kuv/script-protocol/json_text.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kuv::script::messages {

// "null", "boolean `true`", "integer `-1`", "floating point `1.5`",
// "string \"x\"", "sequence" or "map".
std::string describe(const Json& value);
std::string describe_float(double value);

std::string invalid_type(std::string_view description, std::string_view expected);
std::string invalid_value(std::string_view description, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// "{} elements in sequence", or "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

} // namespace kuv::script::messages
