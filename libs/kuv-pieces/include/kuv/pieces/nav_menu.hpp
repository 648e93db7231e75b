// The navigation menu's part of the sidebar: its "kuv.nav_menu" node and
// what the node's events do. A chosen row publishes its route and writes the
// selection; a moved or regrouped row goes through the drag rules to the
// user's handler; native drags and scripted row moves consult the guards
// registered for the node. A row's menu is shown by the toolkit; its rows
// run the handlers of their action ids.
//
//   mount_piece(nav_menu_piece<std::string>(rows, {state, drag, on_event}), parent);
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/nav_drag.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/spec/navigation_props.hpp>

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

// A menu that can be shown over its host: while `is_overlay` answers true,
// a choice hides the menu's node when `keep_open` is given and reads false
// (a menu without it stays); with an
// entry callback, the callback is asked with the chosen key first and the
// menu is hidden only when it answers true.
template <NavKey K>
struct NavMenuOverlay {
    std::function<bool()> is_overlay;
    std::function<bool()> keep_open;
    std::function<bool(const K&)> on_entry = nullptr;
};

template <NavKey K>
struct NavMenuWiring {
    std::shared_ptr<SidebarState<K>> state;
    std::optional<NavDragSetting<K>> drag;
    // Receives every event of the node.
    std::function<void(const Value&)> on_event;
    std::optional<NavMenuToggle> toggle = std::nullopt;
    std::optional<NavMenuOverlay<K>> overlay = std::nullopt;
};

// The menu as a piece: mounting creates the node with the first rows, names
// it "nav_reorder_list" when rows can be dragged ("nav_menu" otherwise),
// wires it as `nav_menu::attach` does and makes it the sidebar's row list,
// which the sidebar's effects update from then on.
template <NavKey K>
struct NavMenuSettings {
    std::vector<NavMenuItem> rows;
    NavMenuWiring<K> wiring;

    NodeId mount(NodeId parent) &&;
};

template <NavKey K>
Piece<NavMenuSettings<K>> nav_menu_piece(std::vector<NavMenuItem> rows, NavMenuWiring<K> wiring) {
    return Piece<NavMenuSettings<K>>(NavMenuSettings<K>{std::move(rows), std::move(wiring)});
}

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
