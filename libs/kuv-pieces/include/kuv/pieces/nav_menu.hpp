// The navigation menu's part of the sidebar: what its "kuv.nav_menu" node's
// events do. A chosen row publishes its route and writes the selection; a
// moved or regrouped row goes through the drag rules to the user's handler;
// native drags and scripted row moves consult the guards registered for the
// node.
//
//   kuv::nav_menu::attach(menu_node, {state, drag, on_event});
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/pieces/nav_drag.hpp>
#include <kuv/pieces/nav_selection.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kuv {

// What the menu's toggle request does: the action runs only while the flag
// reads false; the node is then told the flag as it stands.
struct NavMenuToggle {
    std::function<bool()> is_on;
    std::function<void()> turn_on;
};

template <NavKey K>
struct NavMenuWiring {
    std::shared_ptr<SidebarState<K>> state;
    std::optional<NavDragSetting<K>> drag;
    // Receives every event of the node.
    std::function<void(const Value&)> on_event;
    std::optional<NavMenuToggle> toggle = std::nullopt;
};

namespace nav_menu {

// Registers the guards and the event handlers under the current owner; the
// guards go with the owner.
template <NavKey K>
void attach(NodeId menu_node, NavMenuWiring<K> wiring);

// A row was chosen; a position past the items does nothing.
template <NavKey K>
void choose_row(const SidebarState<K>& state, std::uint64_t position);

} // namespace nav_menu

} // namespace kuv
