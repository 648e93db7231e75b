// Per-thread state of the navigation pieces: while a navigation piece builds
// its nested content it pushes a scope (and its gates) and removes them
// afterwards, so nested pieces learn what encloses them without the context
// being threaded through every props record.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/menu/menu.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kuv {

// Undoes one page; `popped` is 1 when the native view already removed it.
using NavBackAction = std::shared_ptr<const std::function<void(std::uint8_t popped)>>;

// Pieces that enclose a navigation piece's content; the navigation pieces
// decide what their page maps and back actions hold.
struct NavScope {
    NodeId node;  // the "kuv.nav" node of the piece that pushed the scope
    std::shared_ptr<void> page_map;
    std::shared_ptr<std::vector<NavBackAction>> back_actions;
    std::shared_ptr<bool> split;              // destinations shown beside the rows
    std::shared_ptr<std::uint64_t> hold_count;  // nested pieces holding the top page
};

using NavGate = std::shared_ptr<const std::function<bool()>>;

namespace nav_scopes {
void push(NavScope scope);
// Removes the innermost scope (the pushing caller does so after building).
void pop();
// The number of open scopes: the nesting depth of what is being built.
std::size_t depth();
// A copy of the innermost scope.
std::optional<NavScope> innermost();
} // namespace nav_scopes

// The gates (visibility predicates) of enclosing navigation pieces, which
// nested hosts take along when they are created. (`register` is a keyword,
// hence `register_gate`.)
namespace nav_watchers {
void register_gate(NavGate gate);
void pop();
// New references to the gates, outermost first.
std::vector<NavGate> snapshot();
} // namespace nav_watchers

// A running number for the navigation pieces: the current value, counting up.
std::uint64_t next_nav_serial();

namespace nav {
// Marks the current nesting depth (the number of open scopes) as used by
// the current owner, until that owner is disposed.
void mark_depth();
// How many living owners marked the depth.
std::size_t depth_uses(std::size_t depth);
} // namespace nav

} // namespace kuv
