// Capability names as reports and test declarations write them, and the
// list of every capability.
//
//   kuv::cap_name(kuv::Cap::TreeMove)   // "TreeMove"
#pragma once

#include <kuv/core/tree_types.hpp>

#include <array>
#include <string_view>

namespace kuv {

// Every capability, in value order.
std::array<Cap, cap_count> all_caps();

std::string_view cap_name(Cap cap);

} // namespace kuv
