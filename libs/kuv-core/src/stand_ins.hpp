// The least that the core needs of modules built later (the build scopes of
// pieces, the piece library's clock). Each is replaced by its
// module's real operation; docs/ARCHITECTURE.md lists them.
#pragma once

#include <kuv/core/node_id.hpp>

#include <optional>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node();
// Seconds since a process-wide start instant fixed on first use.
double monotonic_seconds();

} // namespace kuv::stand_in
