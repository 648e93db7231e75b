/*
 * Mounts the sidebar's row menu and turns its events into changes of the shared SidebarState.
 * NavMenuSettings::mount() creates the node, lets attach() add the handlers, and then leaves the
 * node and a way to select rows in the state for others to use. A chosen row goes through
 * choose_row(), which publishes the route and then writes the selection. Drags are checked by
 * guards registered for the node and are applied through the drag setting's handlers. Events carry
 * row positions, which are turned back into keys with the current item list.
 */
#include <kuv/pieces/nav_menu.hpp>

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv::nav_menu {

namespace {

// A drag setting is either a reorder or a regroup, and each kind has its own guard. The guards are
// stored by node, so they are dropped with the owner that mounted the menu.
template <NavKey K>
void register_guards(NodeId menu_node, const std::shared_ptr<SidebarState<K>>& state, const NavDragSetting<K>& drag) {
    if (const auto* reorder = std::get_if<NavReorderDrag<K>>(&drag)) {
        list::register_reorder_hook(
            menu_node, std::make_shared<const list::ReorderHook>(nav_sidebar::reorder_guard(state->entries, *reorder)));
    } else {
        const auto& regroup = std::get<NavRegroupDrag<K>>(drag);
        list::register_regroup_guard(menu_node, AnyValue::make<NavRowGuard>(nav_sidebar::regroup_guard(state->entries, regroup)));
    }
    on_cleanup(current_owner(), [menu_node] { list::forget_row_guards(menu_node); });
}

template <NavKey K>
void on_drag_event(const SidebarState<K>& state, const NavDragSetting<K>& drag, const Value& value) {
    if (const auto* reorder = std::get_if<NavReorderDrag<K>>(&drag)) {
        const auto* moved = value.get<ev::RowMoved>();
        const auto& keys = *state.item_keys;
        // The positions come from the node and may not fit the current items, so a move with
        // either end out of range is dropped.
        if (!moved || moved->from >= keys.size() || moved->to >= keys.size()) return;
        const K& from = keys[moved->from];
        const K& to = keys[moved->to];
        const auto& mobility = *reorder->mobility;
        // Neither the dragged row nor the row it lands on may be fixed. With keys a, b, c a move
        // from 0 to 2 calls the handler with a and c; if c is fixed, nothing happens.
        if (mobility(from) != NavMobility::Fixed && mobility(to) != NavMobility::Fixed) (*reorder->handler)(from, to);
        return;
    }
    // Has-before flag, the item it lands before, the dragged item, the
    // first item of the target section.
    const auto* regrouped = value.get<ev::RowRegrouped>();
    if (!regrouped) return;
    // The position in b counts only when flag a is set; otherwise the item has no successor to
    // land before.
    const std::optional<std::size_t> before =
        regrouped->a ? std::optional<std::size_t>(regrouped->b) : std::nullopt;
    nav_sidebar::apply_regroup_request(*state.entries, std::get<NavRegroupDrag<K>>(drag), regrouped->c, regrouped->d,
                                       before);
}

// A request can open but not close. The answer is sent in either case and carries the state read
// after turn_on(), so the node shows what really holds even if the request changed nothing.
void on_toggle_request(NodeId menu_node, const NavMenuToggle& toggle) {
    if (!untracked(toggle.is_on)) toggle.turn_on();
    tree::send(menu_node, NavMenuToggled{untracked(toggle.is_on)});
}

// The node shows the open state from the start and follows its changes.
void follow_open_state(NodeId menu_node, std::function<bool()> is_on) {
    // Without a value at first, so the first run sends the state even when it is closed.
    auto shown = std::make_shared<std::optional<bool>>();
    create_effect([menu_node, is_on = std::move(is_on), shown] {
        const bool now = is_on();
        if (*shown == now) return;
        *shown = now;
        untracked([&] { tree::send(menu_node, NavMenuToggled{now}); });
    });
}

// After a choice, a menu shown over its host goes when its keep-open flag
// says so; a menu without that flag stays.
template <NavKey K>
void close_overlay_after_choice(NodeId menu_node, const NavMenuOverlay<K>& overlay, const K& key) {
    // The menu stays unless it is an overlay whose keep-open flag exists and is now false.
    if (!untracked(overlay.is_overlay) || !overlay.keep_open || untracked(overlay.keep_open)) return;
    // Called just for a menu that is about to close; an answer of false keeps it open.
    if (overlay.on_entry && !untracked([&] { return overlay.on_entry(key); })) return;
    with_tree([menu_node](NodeTree& tree) { tree.set_visible(menu_node, false); });
}

} // namespace

// Publishes the route before the selection is written, so the route is out before effects of the
// new selection run. A position past the last item is ignored.
template <NavKey K>
void choose_row(const SidebarState<K>& state, std::uint64_t position) {
    if (position >= state.item_keys->size()) return;
    // A copy, because writing the selection may lead to the item list being replaced.
    const K key = state.item_keys->at(position);
    std::optional<std::string> title;
    // Titles are kept in a list apart from the keys, so their length is checked separately and a
    // missing title is passed as none.
    if (position < state.item_titles.size()) title = state.item_titles[position];
    nav::publish_route(nav_key_text(key), std::move(title));
    state.selection.write(key);
    const bool list_shown = !state.gated_keys || (*state.gated_keys)(key);
    // The cover is asked for only in a stack with the gate closed and for a key that shows the
    // list. An open gate already has an entry presented.
    if (state.cover_enabled && *state.mode == NavMode::Stack && state.gate && !state.gate->read_untracked() &&
        list_shown) {
        tree::send(state.nav_node, NavCommand{nav_command::Cover{true}});
    }
}

// Parts of the wiring are moved into the handlers one by one, so each must be used for the last
// time before its move. The state is shared by the handlers and lives at least as long as they do.
template <NavKey K>
void attach(NodeId menu_node, NavMenuWiring<K> wiring) {
    auto state = wiring.state;
    if (wiring.drag) {
        register_guards(menu_node, state, *wiring.drag);
        attach_node_handler(menu_node, [state, drag = *wiring.drag](const Value& value) {
            on_drag_event(*state, drag, value);
        });
    }
    if (wiring.on_event) attach_node_handler(menu_node, std::move(wiring.on_event));
    if (wiring.toggle) {
        // Takes its own copy of is_on; the toggle is moved into the handler right after this, so
        // the two lines cannot change places.
        follow_open_state(menu_node, wiring.toggle->is_on);
        attach_node_handler(menu_node, [menu_node, toggle = std::move(*wiring.toggle)](const Value& value) {
            if (value.get<ev::ToggleRequested>()) on_toggle_request(menu_node, toggle);
        });
    }
    attach_node_handler(menu_node, [state, menu_node, overlay = std::move(wiring.overlay)](const Value& value) {
        const auto* selected = value.get<ev::Selected>();
        // A negative index is no choice and has to be caught before the cast, which would turn -1
        // into a huge position.
        if (!selected || selected->index < 0) return;
        const auto position = static_cast<std::uint64_t>(selected->index);
        if (position >= state->item_keys->size()) return;
        // Taken before choose_row(), since the list may be different afterwards and the overlay
        // must be told the key that was chosen.
        const K key = state->item_keys->at(position);
        choose_row(*state, position);
        if (overlay) close_overlay_after_choice(menu_node, *overlay, key);
    });
}

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_MENU_INSTANTIATE(K)                                                                                    \
    template void attach(NodeId, NavMenuWiring<K>);                                                                    \
    template void choose_row(const SidebarState<K>&, std::uint64_t);

KUV_NAV_MENU_INSTANTIATE(std::string)
KUV_NAV_MENU_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_MENU_INSTANTIATE

} // namespace kuv::nav_menu

namespace kuv {

// Uses up the settings. The drag flag, the row flags and the state pointer are taken before the
// wiring is moved into attach().
template <NavKey K>
NodeId NavMenuSettings<K>::mount(NodeId parent) && {
    const bool draggable = wiring.drag.has_value();
    NavMenuProps props{std::move(rows), std::nullopt, nullptr,
                       nav_sidebar::drag_flags<K>(wiring.drag, *wiring.state->item_keys), {}};
    const NodeId menu = create_child_with_state(parent, "kuv.nav_menu", AnyValue::make<NavMenuProps>(std::move(props)),
                                                std::make_shared<PassThroughDelegate>());
    tree::set_node_element_id(menu, draggable ? "nav_reorder_list" : "nav_menu");
    const auto state = wiring.state;
    nav_menu::attach(menu, std::move(wiring));
    // No position sends an empty index, which leaves no row selected. The update skips the
    // relayout, as a changed highlight does not move rows.
    state->select_menu_row = [menu](std::optional<std::uint64_t> position) {
        std::optional<std::uint32_t> index;
        if (position) index = static_cast<std::uint32_t>(*position);
        tree::send(menu, nav_menu_update::Select{index}, kuv::Relayout::No);
    };
    // Must be set before the rows and progress effects for this menu are made, since they take
    // their target node from here.
    state->row_list_node = menu;
    return menu;
}

template struct NavMenuSettings<std::string>;
template struct NavMenuSettings<std::optional<std::string>>;

} // namespace kuv
