// Mounting content inside a navigation scope: a navigation piece pushes its
// scope (and, for gated content, its gate) while the content builds, so that
// navigation pieces nested in it find their enclosing "kuv.nav" node and
// take the gate into their route hosts.
//
//   kuv::nav_scope::mount_in(sidebar_scope, std::move(page), page_node);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/nav/nav_piece_state.hpp>

#include <optional>

namespace kuv::nav_scope {

// The scope is popped again however the mount ends.
NodeId mount_in(NavScope scope, AnyPieceBox piece, NodeId target);
NodeId mount_gated(NavGate gate, NavScope scope, AnyPieceBox piece, NodeId target);

// The innermost open scope; none when none is open, or when the innermost
// was pushed with a node of slot index 0 to cut nested pieces off from the
// enclosing navigation.
std::optional<NavScope> innermost();

} // namespace kuv::nav_scope
