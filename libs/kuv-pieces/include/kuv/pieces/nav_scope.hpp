// Mounting content inside a navigation scope: a navigation piece pushes its
// scope (and, for gated content, its gate) while the content builds, so that
// navigation pieces nested in it find their enclosing "kuv.nav" node and
// take the gate into their route hosts. The content builds in a build scope
// of its own page, so the toolbars it mounts belong to that page and show
// only while the scope's toolbar gate answers true.
//
//   kuv::nav_scope::mount_in(sidebar_scope, std::move(page), page_node,
//                            {.node = page_node, .flags = 3, .window = window, .toolbar_gate = nullptr});
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/nav/nav_piece_state.hpp>

#include <cstdint>
#include <optional>

namespace kuv::nav_scope {

// The build scope content is built in: toolbars mounted inside belong to
// `node`, show in `window`, and only while `toolbar_gate` (when given)
// answers true.
struct BuildScope {
    NodeId node;
    std::uint8_t flags = 0;
    NodeId window;
    ToolbarGate toolbar_gate;
};

// Both scopes are popped again however the mount ends.
NodeId mount_in(NavScope scope, AnyPieceBox piece, NodeId target, const BuildScope& build);
// The navigation scope alone, for content that belongs to the build scope
// around it (a sidebar's rows).
NodeId mount_pushed(NavScope scope, AnyPieceBox piece, NodeId target);
// With the gate taken by the route hosts inside.
NodeId mount_gated(NavGate gate, NavScope scope, AnyPieceBox piece, NodeId target, const BuildScope& build);

// The innermost open scope; none when none is open, or when the innermost
// was pushed with a node of slot index 0 to cut nested pieces off from the
// enclosing navigation.
std::optional<NavScope> innermost();

} // namespace kuv::nav_scope
