// Opening and closing destination pages: shared by the selection and the
// sidebar's effects.
#pragma once

#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/pieces/nav_selection.hpp>

#include <algorithm>
#include <optional>
#include <string_view>

namespace kuv::nav_sidebar::pages {

inline void drop_last_back_action(std::vector<NavBackAction>& actions) {
    if (!actions.empty()) actions.pop_back();
}

// Disposes the page's owner first, so nothing it built outlives the node.
inline void release_page(NavPageMap& page_map, const OpenPage& page) {
    dispose_owner(page.owner);
    page_map.erase(page.node);
    tree::remove_and_layout(page.node);
}

// Pops the pushed page of a push mode; whether there was one.
template <NavKey K>
bool pop_top_page(SidebarState<K>& state) {
    if (state.pages.empty()) return false;
    const OpenPage page = state.pages.back();
    state.pages.pop_back();
    dispose_owner(page.owner);
    tree::send(state.nav_node, nav_command::Pop{});
    state.page_map->erase(page.node);
    tree::remove_and_layout(page.node);
    return true;
}

template <NavKey K>
void close_top_page(SidebarState<K>& state) {
    if (pop_top_page(state)) drop_last_back_action(*state.back_actions);
}

template <NavKey K>
std::optional<std::size_t> item_position(const SidebarState<K>& state, std::string_view text) {
    const auto& keys = *state.item_keys;
    const auto found = std::ranges::find_if(keys, [&](const K& key) { return nav_key_text(key) == text; });
    if (found == keys.end()) return std::nullopt;
    return static_cast<std::size_t>(found - keys.begin());
}

} // namespace kuv::nav_sidebar::pages
