// The log targets of the toolkit; messages of the shell begin with "gtk: ".
#pragma once

#include <string_view>

namespace kuv::gtk::detail {

inline constexpr std::string_view kToolkitLog = "kuv_toolkit_gtk";
inline constexpr std::string_view kShellLog = "kuv_toolkit_gtk::shell";
// The native tree reports under the kernel's tree target.
inline constexpr std::string_view kTreeLog = "kuv_core::tree";

} // namespace kuv::gtk::detail
