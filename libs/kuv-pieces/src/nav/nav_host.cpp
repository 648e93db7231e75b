/*
 * Connects a sidebar's selection to routing, back steps and saved state. Routes reach the
 * selection through the callbacks of a registered NavHost, which look keys up by their text. Back
 * requests from the node go through on_nav_event() to the gate or the last back action, while the
 * host's own back callback uses back_step(). The routing value holds shared pointers and bindings,
 * so these paths see the current items, mode and selection. A saved selection should be restored
 * before the saver is created, because the saver's first run stores whatever is selected then.
 */
#include <kuv/pieces/nav_host.hpp>

#include <kuv/pieces/cover.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv {

// The cover is looked up from the current owner, so this has to be called while the piece is being
// built under it.
NavSlot enclosing_slot() {
    const auto cover = use_context<CoverContext>(current_owner());
    if (!cover) return NavSlot{};
    return NavSlot{cover->presentation, cover->depth};
}

// Priority and enabled state are worked out at each call, but the depth is fixed here: two open
// scopes and an offset of 1 give 3. Every gate must answer true; with no gates the host is
// enabled.
void place_host(NavHost& host, const NavSlot& slot, std::vector<NavGate> gates, std::size_t open_scopes) {
    host.priority = [number = slot.number] { return number ? *number : 0; };
    host.is_enabled = [gates = std::move(gates)] {
        return std::ranges::all_of(gates, [](const NavGate& gate) { return (*gate)(); });
    };
    host.depth = open_scopes + slot.offset;
}

void attach_navigation_handler(NodeId node, std::shared_ptr<std::vector<NavBackAction>> back_actions) {
    attach_node_handler(node, [back_actions = std::move(back_actions)](const Value& value) {
        if (const auto* route = value.get<ev::Navigate>()) {
            nav::apply_route(route->route);
        } else if (const auto* back = value.get<ev::DismissRequested>()) {
            // Back with an empty list is ignored. Otherwise the last action alone runs and is
            // given the reason as a number; removing it from the list is left to the action.
            if (back_actions->empty()) return;
            const NavBackAction last = back_actions->back();  // the action may change the list
            (*last)(static_cast<std::uint8_t>(back->reason));
        }
    });
}

namespace nav_sidebar {

namespace {

template <NavKey K>
std::string host_selected_text(const NavSidebarRouting<K>& routing) {
    return std::string(nav_key_text(routing.selection.read_untracked()));
}

// A default key stands for no selection, both for an empty string and for an empty optional.
template <NavKey K>
void host_clear_selection(const NavSidebarRouting<K>& routing) {
    routing.selection.write(K());
}

// Selects the key with this text; false when no item has it.
template <NavKey K>
bool host_select_text(const NavSidebarRouting<K>& routing, const std::string& text) {
    auto key = find_key(*routing.item_keys, text);
    if (!key) return false;
    routing.selection.write(std::move(*key));
    return true;
}

} // namespace

// Keys are compared by text and the first match wins, so the later of two keys with equal text
// cannot be reached. For optional keys the outer optional tells whether a match was found, and the
// inner one belongs to the key itself.
template <NavKey K>
std::optional<K> find_key(const std::vector<K>& keys, std::string_view text) {
    const auto found = std::ranges::find_if(keys, [&](const K& key) { return nav_key_text(key) == text; });
    if (found == keys.end()) return std::nullopt;
    return *found;
}

// The callbacks share one constant copy of the routing, which lives as long as any of them does.
template <NavKey K>
NavHost make_host(NavSidebarRouting<K> routing, NavSlot slot, std::vector<NavGate> gates, std::size_t open_scopes) {
    auto shared = std::make_shared<const NavSidebarRouting<K>>(std::move(routing));
    NavHost host;
    host.navigate = [shared](const std::string& rest) {
        // An empty rest means the sidebar's root, so it clears the selection and succeeds. A text
        // that no item has returns false and leaves the selection as it was.
        if (rest.empty()) {
            host_clear_selection(*shared);
            return true;
        }
        return host_select_text(*shared, rest);
    };
    host.back = [shared] { return back_step(*shared); };
    host.current_segment = [shared] { return host_selected_text(*shared); };
    host.push = [shared](const std::string& segment) { return host_select_text(*shared, segment); };
    // The path has at most one segment: a selected "mail" gives {"mail"}, and no selection gives
    // an empty list.
    host.path = [shared] {
        auto text = host_selected_text(*shared);
        return text.empty() ? std::vector<std::string>() : std::vector<std::string>{std::move(text)};
    };
    place_host(host, slot, std::move(gates), open_scopes);
    return host;
}

// The slot, the watchers and the scope depth are taken at the moment of the call, so it belongs in
// the build of the sidebar. The host is released when the current owner is cleaned up.
template <NavKey K>
std::uint64_t register_host(NavSidebarRouting<K> routing, std::optional<NavSlot> slot) {
    auto host = make_host(std::move(routing), slot.value_or(enclosing_slot()), nav_watchers::snapshot(), nav_scopes::depth());
    const std::uint64_t id = nav::register_host(std::move(host));
    on_cleanup(current_owner(), [id] { nav::release_host(id); });
    return id;
}

// Takes one step back and returns false when nothing is selected, so there was no step to take. In
// the split mode with a list column and an open gate, the first call closes the gate, the second
// clears the selection and the third returns false.
template <NavKey K>
bool back_step(const NavSidebarRouting<K>& routing) {
    const K selected = routing.selection.read_untracked();
    if (nav_key_text(selected).empty()) return false;
    if (routing.gate && routing.has_content_list && routing.gate->read_untracked()) {
        // This key has no list beside it, so there is no list to return to and the selection is
        // cleared while the gate stays as it is.
        if (routing.gated_keys && !(*routing.gated_keys)(selected)) {
            host_clear_selection(routing);
            return true;
        }
        // With the entry shown over or beside the list, back closes the
        // entry first and keeps the selection.
        const bool entry_over_list = *routing.mode == NavMode::Stack &&
                                     routing.content_list_level == SupportLevel::Partial && routing.three_columns &&
                                     *routing.cover_shown;
        if (*routing.mode == NavMode::Split || entry_over_list) {
            routing.gate->write(false);
            return true;
        }
    }
    host_clear_selection(routing);
    return true;
}

template <NavKey K>
void on_nav_event(const NavSidebarRouting<K>& routing, const Value& value) {
    if (const auto* route = value.get<ev::Navigate>()) {
        nav::apply_route(route->route);
        return;
    }
    const auto* back = value.get<ev::DismissRequested>();
    if (!back) return;
    const auto popped = static_cast<std::uint8_t>(back->reason);
    // With the back step locked and fewer than two back actions, a request with reason 0 closes
    // the gate instead of running an action, so the selection's page stays.
    if (popped == 0 && *routing.presented && routing.back_actions->size() < 2 && routing.gate) {
        routing.gate->write(false);
        return;
    }
    if (routing.back_actions->empty()) return;
    const NavBackAction last = routing.back_actions->back();  // the action may change the list
    (*last)(popped);
}

// A launch deep link takes precedence over the saved state. Nothing saved, or a saved key that no
// longer has an item, leaves the selection untouched.
template <NavKey K>
void restore_selection(const Binding<K>& selection, const std::vector<K>& item_keys, std::string_view state_id) {
    if (has_launch_deep_link()) return;
    const auto saved = NavStateStore::load_state(state_id);
    if (!saved) return;
    // An empty saved text is a real state, saved while nothing was selected, and differs from
    // having no saved state.
    if (saved->empty()) {
        selection.write(K());
    } else if (auto key = find_key(item_keys, *saved)) {
        selection.write(std::move(*key));
    }
}

template <NavKey K>
void create_selection_saver(Binding<K> selection, std::string state_id) {
    // Starts without a value, so the first run saves even an empty selection; later runs save when
    // the key's text has changed.
    auto saved = std::make_shared<std::optional<std::string>>();
    create_effect([selection = std::move(selection), state_id = std::move(state_id), saved] {
        std::string text(nav_key_text(selection.read()));
        if (*saved == text) return;
        untracked([&] { NavStateStore::save_state(state_id, text); });
        *saved = std::move(text);
    });
}

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_HOST_INSTANTIATE(K)                                                                                    \
    template std::optional<K> find_key(const std::vector<K>&, std::string_view);                                       \
    template NavHost make_host(NavSidebarRouting<K>, NavSlot, std::vector<NavGate>, std::size_t);                      \
    template std::uint64_t register_host(NavSidebarRouting<K>, std::optional<NavSlot>);                                \
    template bool back_step(const NavSidebarRouting<K>&);                                                              \
    template void on_nav_event(const NavSidebarRouting<K>&, const Value&);                                             \
    template void restore_selection(const Binding<K>&, const std::vector<K>&, std::string_view);                       \
    template void create_selection_saver(Binding<K>, std::string);

KUV_NAV_HOST_INSTANTIATE(std::string)
KUV_NAV_HOST_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_HOST_INSTANTIATE

} // namespace nav_sidebar

} // namespace kuv
