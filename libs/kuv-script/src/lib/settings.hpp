// Reading the engine's settings from the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv::script::detail {

// An unsigned 16-bit decimal port: one leading "+" allowed, digits only,
// leading zeros accepted; none for anything else.
std::optional<std::uint16_t> parse_port(std::string_view text);

// A decimal number of seconds, with an optional fraction or exponent and one
// optional leading sign; none for anything else.
std::optional<double> parse_seconds(std::string_view text);

// A number of seconds from outside (a step's "timeout_secs", the
// environment): used when finite and above 0, and at most a day, so that a
// deadline always fits a clock.
std::optional<double> usable_seconds(std::optional<double> seconds);

}  // namespace kuv::script::detail
