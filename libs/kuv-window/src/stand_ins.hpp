// The least that the window library needs of modules built later: the build
// scope of the piece being built, for which the window being built stands
// until the pieces bring their own.
#pragma once

#include <kuv/core/node_id.hpp>

#include <optional>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node();

} // namespace kuv::stand_in
