// The sidebar's selection and its destination pages.
//
// `select` applies a selected key's text: in the push modes (split, stack)
// the one open page is closed and the key's page is built under an owner of
// its own; in the switching modes every item keeps its page and a selection
// shows it. `apply_mode` moves the open pages when the presentation changes.
// The selection effect calls `select` whenever the selection changes, so a
// click, a route and a back step all arrive the same way: as a write to the
// selection binding.
//
//   auto state = std::make_shared<kuv::SidebarState<std::string>>(...);  // by the mount
//   kuv::nav_sidebar::create_selection_effect(state);
#pragma once

#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/pieces/nav_presentation.hpp>
#include <kuv/pieces/nav_rows.hpp>
#include <kuv/reactive/owner.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv {

// One open destination page.
struct OpenPage {
    std::string key;  // the key's text
    Owner owner;      // a child of the sidebar's owner
    NodeId node;      // the "kuv.nav_page" node
};

// What a destination page is created with.
struct NavPageRequest {
    std::string title;
    bool declared = false;  // a gated item has the page's key
    std::uint8_t style = 2;
};
// The pages a navigation node holds, with the size each was laid out at.
using NavPageMap = std::unordered_map<NodeId, Size>;
// Creates a "kuv.nav_page" node under the navigation node, registered in the
// page map, and answers it.
using NavPageCreator = std::function<NodeId(NodeId nav_node, const NavPageRequest& request,
                                            const std::shared_ptr<NavPageMap>& page_map)>;

// The state a mounted sidebar shares between its mount, its effects and
// its selection. Cells that the route host reads too are shared pointers.
template <NavKey K>
struct SidebarState {
    // The content list's title; the page title of keys it shows for.
    std::optional<Text> title;
    std::optional<std::string> selected;  // the text of the key whose page is shown
    std::shared_ptr<NavMode> mode = std::make_shared<NavMode>(NavMode::Split);
    std::optional<Signal<NavMode>> mode_signal;
    std::vector<OpenPage> pages;  // oldest first
    NodeId nav_node;
    std::shared_ptr<std::vector<NavBackAction>> back_actions = std::make_shared<std::vector<NavBackAction>>();
    std::shared_ptr<NavPageMap> page_map = std::make_shared<NavPageMap>();
    std::shared_ptr<bool> cover_shown = std::make_shared<bool>(false);
    std::shared_ptr<bool> split = std::make_shared<bool>(true);  // mode Split
    std::shared_ptr<std::uint64_t> hold_count = std::make_shared<std::uint64_t>(0);
    // Mirrors a position into the navigation menu once it is mounted.
    std::function<void(std::optional<std::uint64_t> position)> select_menu_row;
    NodeId row_list_node;
    // Written by the rows effect, in item order.
    std::shared_ptr<std::vector<K>> item_keys = std::make_shared<std::vector<K>>();
    std::vector<std::string> item_titles;
    std::function<void(const K&)> on_select;
    // The user's selection; the empty key is no selection.
    Binding<K> selection;
    std::shared_ptr<NavDestinations<K>> entries;
    Owner owner;
    // The window whose build scope page content is built in.
    NodeId window;
    std::optional<Binding<bool>> gate;
    std::shared_ptr<const std::function<bool(const K&)>> gated_keys;
    // The content list as the page of the keys it shows for (outside the
    // three-column layout).
    std::function<AnyPieceBox(const K&)> content_factory;
    bool cover_enabled = false;  // the content list covers the rows in the stack mode
    bool gated = false;          // the three-column layout
    NavPageCreator create_page;

    // The sidebar's navigation scope, pushed around page content.
    NavScope scope() const {
        return NavScope{nav_node, page_map, back_actions, split, hold_count};
    }
};

namespace nav_sidebar {

template <NavKey K>
void select(const std::shared_ptr<SidebarState<K>>& state, const std::string& key);

// Mirrors an item position into the menu and the row list.
template <NavKey K>
void select_row(const SidebarState<K>& state, std::optional<std::uint64_t> position);

template <NavKey K>
void apply_mode(const std::shared_ptr<SidebarState<K>>& state, NavMode mode);

// Back actions: clearing the selection, and closing the presented entry.
template <NavKey K>
NavBackAction clear_selection_action(Binding<K> selection);
NavBackAction release_gate_action(Binding<bool> gate);

// Under the current owner: selects each new selection's text.
template <NavKey K>
void create_selection_effect(const std::shared_ptr<SidebarState<K>>& state);

} // namespace nav_sidebar

} // namespace kuv
