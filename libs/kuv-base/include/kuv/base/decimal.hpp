// Reading numbers written by people or by earlier runs: the standard
// floating-point syntax (optional sign, digits with optional point and
// exponent, inf, infinity, nan in any case) covering the whole text, with no
// blanks around it.
#pragma once

#include <optional>
#include <string_view>

namespace kuv {

std::optional<double> parse_decimal(std::string_view text);

} // namespace kuv
