// The least that the window library needs of modules built later (the build
// scopes of pieces); replaced by the pieces' own operation.
#pragma once

#include <kuv/core/node_id.hpp>

#include <optional>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node();

} // namespace kuv::stand_in
