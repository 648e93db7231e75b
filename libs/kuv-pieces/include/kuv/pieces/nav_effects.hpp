// The effects that keep a mounted sidebar in step with its sources: the rows
// effect follows the items (titles, badges, item sources), closes the pages
// of items that went and keeps the selection on an item; the presented
// effect opens and closes the destination page above a covering content
// list as the gate opens and closes.
//
// Each compares what it read with the value kept from its previous run and
// acts only on a change, untracked.
#pragma once

#include <kuv/pieces/nav_selection.hpp>
#include <kuv/reactive/trigger.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kuv {

// What the rows effect sends to the navigation menu: the new columns, the
// selected position, and the positions whose shown values changed (none
// asks for a full update).
template <NavKey K>
using NavMenuRowsSink = std::function<void(const NavSnapshot<K>& items, std::optional<std::uint64_t> selected,
                                           std::optional<std::vector<std::uint64_t>> changed)>;

template <NavKey K>
struct NavRowsEffectOptions {
    // Keeps a selected key (and its page) that left the items.
    std::shared_ptr<const std::function<bool(const K&)>> keep;
    // Notified after each change of the rows, for the progress effect.
    std::optional<Trigger> revision;
    NavMenuRowsSink<K> menu_rows;
};

namespace nav_sidebar {

template <NavKey K>
void create_rows_effect(const std::shared_ptr<SidebarState<K>>& state, NavRowsEffectOptions<K> options);

template <NavKey K>
void create_presented_effect(const std::shared_ptr<SidebarState<K>>& state);

} // namespace nav_sidebar

} // namespace kuv
