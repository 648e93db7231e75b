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
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/navigation_props.hpp>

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

// Pairs of an item's key and its fraction, if it has one.
template <NavKey K>
using NavProgressSource = std::function<std::vector<std::pair<K, std::optional<double>>>()>;
using NavMenuProgressSink = std::function<void(const std::vector<NavProgressEntry>& entries)>;

template <NavKey K>
struct NavRowsEffectOptions {
    // Keeps a selected key (and its page) that left the items.
    std::shared_ptr<const std::function<bool(const K&)>> keep;
    // Counted up after each change of the rows, for the progress effect.
    std::optional<Signal<std::uint64_t>> revision;
    NavMenuRowsSink<K> menu_rows;
};

namespace nav_sidebar {

template <NavKey K>
void create_rows_effect(const std::shared_ptr<SidebarState<K>>& state, NavRowsEffectOptions<K> options);

// Maps the source onto the items whenever it or the revision changes (a
// disposed revision is skipped):
// fractions clamped to 0..1, non-finite ones shown as absent, keys that are
// not items left out.
template <NavKey K>
void create_progress_effect(const std::shared_ptr<SidebarState<K>>& state, NavProgressSource<K> source,
                            Signal<std::uint64_t> revision, NavMenuProgressSink sink);

template <NavKey K>
void create_presented_effect(const std::shared_ptr<SidebarState<K>>& state);

// In the split mode, an open entry of the content list locks the back step:
// while the gate reads true, the mode signal holds 0 and the selected key is
// one the list shows for, `presented` is set and the hold is raised once
// (`adjust_hold(true)`); it is lowered once when any of them ends. Needs the
// state's mode signal and gate.
template <NavKey K>
void create_back_lock_effect(const std::shared_ptr<SidebarState<K>>& state, std::shared_ptr<bool> presented,
                             std::function<void(bool raise)> adjust_hold);

} // namespace nav_sidebar

} // namespace kuv
