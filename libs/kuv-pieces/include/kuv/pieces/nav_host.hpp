// The sidebar's part in routing: the route host it registers (its segment
// is the selected key's text), the back step, the handler of route and back
// events on its "kuv.nav" node, and the effect that saves the selection in
// the navigation-state store.
//
//   auto host = kuv::nav_sidebar::register_host(routing, slot);  // released with the owner
//   kuv::nav_sidebar::create_selection_saver(routing.selection, "settings.groups");
//
// Every selection change goes through the selection binding, never into the
// sidebar's state directly, so the sidebar's effects see it like a click.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/pieces/nav_items.hpp>
#include <kuv/pieces/nav_presentation.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The cells a mounted sidebar shares with its host and its event handler.
template <NavKey K>
struct NavSidebarRouting {
    // The empty key (no value, or the empty text) is no selection.
    Binding<K> selection;
    std::shared_ptr<const std::vector<K>> item_keys = std::make_shared<std::vector<K>>();
    std::shared_ptr<const NavMode> mode = std::make_shared<NavMode>(NavMode::Split);
    std::shared_ptr<const bool> cover_shown = std::make_shared<bool>(false);
    // An entry of the content list is presented.
    std::shared_ptr<const bool> presented = std::make_shared<bool>(false);
    // Whether an entry of the content list is presented, two-way.
    std::optional<Binding<bool>> gate;
    // The keys for which the content list shows; none shows it for all.
    std::shared_ptr<const std::function<bool(const K&)>> gated_keys;
    bool has_content_list = false;
    SupportLevel content_list_level = SupportLevel::Native;
    bool three_columns = false;
    std::shared_ptr<std::vector<NavBackAction>> back_actions = std::make_shared<std::vector<NavBackAction>>();
};

// Where a host stands among covers: the number of the presentation it is
// shown in (read at each call) and how deep the covers nest.
struct NavSlot {
    std::shared_ptr<const std::uint64_t> number;
    std::uint64_t offset = 0;
};

// The slot of the cover whose content the current owner belongs to: its
// presentation number and how deep it nests; an empty slot outside covers.
NavSlot enclosing_slot();

// Fills a navigation host's place among the others: the slot read at each
// call, enabled while every gate is open, ordered by the scopes open around
// it plus the slot's offset.
void place_host(NavHost& host, const NavSlot& slot, std::vector<NavGate> gates, std::size_t open_scopes);

// The handler of a navigation node that owns its back actions: a route
// text is applied as a route, a back event runs the innermost back action.
void attach_navigation_handler(NodeId node, std::shared_ptr<std::vector<NavBackAction>> back_actions);

namespace nav_sidebar {

// The first key whose text is `text`, byte for byte.
template <NavKey K>
std::optional<K> find_key(const std::vector<K>& keys, std::string_view text);

// The route host over the sidebar's cells, with the gates and the number of
// open scopes taken at registration.
template <NavKey K>
NavHost make_host(NavSidebarRouting<K> routing, NavSlot slot, std::vector<NavGate> gates, std::size_t open_scopes);

// Registers the host with the gates and scopes open now, and releases it
// when the current owner is disposed.
template <NavKey K>
// Without a slot of its own the host takes the enclosing cover's.
std::uint64_t register_host(NavSidebarRouting<K> routing, std::optional<NavSlot> slot);

// Whether the step went back: false with nothing selected, so an outer host
// is asked next.
template <NavKey K>
bool back_step(const NavSidebarRouting<K>& routing);

// Route texts are applied as routes; a back event closes the presented
// entry or runs the innermost back action.
template <NavKey K>
void on_nav_event(const NavSidebarRouting<K>& routing, const Value& value);

// Restores the selection saved under `state_id`, unless a launch deep link
// is pending: a saved empty text clears it, the text of one of `item_keys`
// selects that key, anything else changes nothing.
template <NavKey K>
void restore_selection(const Binding<K>& selection, const std::vector<K>& item_keys, std::string_view state_id);

// Saves the selected key's text under `state_id` now and whenever it changes.
template <NavKey K>
void create_selection_saver(Binding<K> selection, std::string state_id);

} // namespace nav_sidebar

} // namespace kuv
