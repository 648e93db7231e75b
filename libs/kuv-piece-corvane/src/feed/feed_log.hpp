// The log target of every feed line; each line begins with "Corvane: ".
#pragma once

#include <string_view>

namespace kuv::corvane::detail {

inline constexpr std::string_view feed_log_target = "kuv_piece_corvane::feed";

}  // namespace kuv::corvane::detail
