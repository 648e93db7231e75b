/*
 * Keeps a mounted sidebar in step with its reactive sources: the items, their progress, the gate
 * and the selection. The four effects work on one shared SidebarState, and each remembers its last
 * result so that a run with an equal result ends early. The rows effect does the most: it stores
 * the new keys, closes pages, repairs the selection, refreshes the menu and selects again, in that
 * order. Through a revision signal it also reruns the progress effect, whose row positions depend
 * on those keys. Changes are applied untracked, so what they read does not become a dependency.
 */
#include <kuv/pieces/nav_effects.hpp>

#include "nav_pages.hpp"

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <cmath>
#include <numeric>

namespace kuv::nav_sidebar {

namespace {

// Whether only shown values can have changed, so the menu may refresh
// single rows.
template <NavKey K>
bool same_structure(const NavSnapshot<K>& a, const NavSnapshot<K>& b) {
    return a.keys == b.keys && a.section_titles == b.section_titles && a.section_ids == b.section_ids &&
           a.menus == b.menus;
}

// No value means the whole menu must be rebuilt, as on the first run or after a change of
// structure. An empty list means that no row differs. With keys a, b, c on both sides and a
// difference in b alone, the result is {1}.
template <NavKey K>
std::optional<std::vector<std::uint64_t>> changed_rows(const std::optional<NavSnapshot<K>>& previous,
                                                       const NavSnapshot<K>& current) {
    if (!previous || !same_structure(*previous, current)) return std::nullopt;
    std::vector<std::uint64_t> changed;
    for (std::size_t i = 0; i < current.keys.size(); ++i) {
        if (row_changed(*previous, current, i)) changed.push_back(i);
    }
    return changed;
}

// Closes the pages whose key left the items (but the kept selection's).
template <NavKey K>
void close_gone_pages(SidebarState<K>& state, const std::optional<std::string>& kept_key) {
    // The page list is split and replaced before the first release, so the release calls work on a
    // state that already holds just the staying pages.
    std::vector<OpenPage> kept;
    std::vector<OpenPage> closing;
    for (auto& page : state.pages) {
        const bool stays = pages::item_position(state, page.key) || page.key == kept_key;
        (stays ? kept : closing).push_back(std::move(page));
    }
    state.pages = std::move(kept);
    for (const auto& page : closing) {
        // The selected key must not go on naming a page that is being released.
        if (state.selected == page.key) state.selected.reset();
        pages::release_page(*state.page_map, page);
        // One back action per pushed page, so back never reaches a page that went.
        if (is_push_mode(*state.mode)) pages::drop_last_back_action(*state.back_actions);
    }
    // One relayout serves all closed pages, and none is asked for when nothing closed.
    if (!closing.empty()) tree::relayout();
}

// In the switching modes every item has a page, in item order.
template <NavKey K>
void open_and_order_pages(const std::shared_ptr<SidebarState<K>>& state) {
    auto& s = *state;
    // A copy, so the loop stays valid even if select() leads to the shared key list being
    // replaced.
    const auto keys = *s.item_keys;
    for (const auto& key : keys) {
        const std::string text(nav_key_text(key));
        // Opening a page goes through select(), which also moves the selection to it. The caller
        // therefore has to select the current key again afterwards.
        if (std::ranges::find(s.pages, text, &OpenPage::key) == s.pages.end()) select(state, text);
    }
    std::vector<std::uint64_t> order(s.pages.size());
    std::iota(order.begin(), order.end(), 0);
    // A kept page without an item ranks after all items. With items a, b, c and pages c, a, x, b
    // the ranks are 2, 0, 3, 1, which gives the order 1, 3, 0, 2 and so the pages a, b, c, x.
    const auto rank = [&](std::uint64_t page) { return pages::item_position(s, s.pages[page].key).value_or(keys.size()); };
    std::ranges::stable_sort(order, {}, rank);
    // The order is a permutation of 0 to n-1, so sorted means that each page already stands in its
    // place.
    if (std::ranges::is_sorted(order)) return;
    std::vector<OpenPage> reordered;
    for (const auto index : order) reordered.push_back(s.pages[index]);
    s.pages = std::move(reordered);
    // The node gets old indexes listed by new place, the same list that reordered s.pages above.
    tree::send(s.nav_node, nav_command::OrderPages{order});
}

// Brings the state to a new snapshot. The keys are stored first because the position lookups below
// must see the new items, and the final select() comes last because opening pages may have moved
// the selection.
template <NavKey K>
void apply_new_rows(const std::shared_ptr<SidebarState<K>>& state, const NavRowsEffectOptions<K>& options,
                    const std::optional<NavSnapshot<K>>& previous, const NavSnapshot<K>& snapshot) {
    auto& s = *state;
    *s.item_keys = snapshot.keys;
    s.item_titles = snapshot.titles;

    const K selection = s.selection.read_untracked();
    const std::string text(nav_key_text(selection));
    // An empty selection does not count as gone, so there is nothing to keep or to clear for it.
    const bool gone = !text.empty() && !pages::item_position(s, text);
    const bool keep = gone && options.keep && (*options.keep)(selection);
    close_gone_pages(s, keep ? std::optional(text) : std::nullopt);
    if (gone && !keep) s.selection.write(K());

    // Read again, since the selection may just have been cleared. Outside the stack mode an empty
    // selection falls back to the first item; a stack may stay on its rows with nothing selected.
    const K current = s.selection.read_untracked();
    if (*s.mode != NavMode::Stack && nav_key_text(current).empty() && !s.item_keys->empty())
        s.selection.write(s.item_keys->front());
    const std::string current_text(nav_key_text(s.selection.read_untracked()));
    const auto position = pages::item_position(s, current_text);

    if (options.menu_rows) options.menu_rows(snapshot, position, changed_rows(previous, snapshot));
    // Raised after the menu has its new rows, so that progress sent in answer refers to the
    // positions the menu now shows.
    if (options.revision) options.revision->update([](std::uint64_t& value) { ++value; });
    if (!is_push_mode(*s.mode)) open_and_order_pages(state);
    select(state, current_text);
}

} // namespace

// The items are collected while tracking is on, which is what makes the effect rerun. The previous
// snapshot is replaced after the changes are applied, because changed_rows() compares against it.
template <NavKey K>
void create_rows_effect(const std::shared_ptr<SidebarState<K>>& state, NavRowsEffectOptions<K> options) {
    auto previous = std::make_shared<std::optional<NavSnapshot<K>>>();
    create_effect([state, options = std::move(options), previous] {
        auto snapshot = collect_items(*state->entries);
        if (*previous == snapshot) return;
        untracked([&] { apply_new_rows(state, options, *previous, snapshot); });
        *previous = std::move(snapshot);
    });
}

template <NavKey K>
void create_progress_effect(const std::shared_ptr<SidebarState<K>>& state, NavProgressSource<K> source,
                            Signal<std::uint64_t> revision, NavMenuProgressSink sink) {
    using Seen = std::pair<std::optional<std::uint64_t>, std::vector<NavProgressEntry>>;
    // The revision is part of the remembered value. Without it, equal progress would not be sent
    // again after the menu had been given new rows.
    auto previous = std::make_shared<std::optional<Seen>>();
    create_effect([state, source = std::move(source), revision, sink = std::move(sink), previous] {
        Seen seen{revision.try_with([](std::uint64_t value) { return value; }), {}};
        for (const auto& [key, fraction] : source()) {
            const auto position = pages::item_position(*state, nav_key_text(key));
            if (!position) continue;
            // A missing, infinite or NaN fraction is sent as not present with 0.0. This also keeps
            // the comparison below working, as NaN never equals itself. A fraction of 1.3 is sent
            // as 1.0.
            const bool present = fraction && std::isfinite(*fraction);
            seen.second.push_back({*position, present, present ? std::clamp(*fraction, 0.0, 1.0) : 0.0});
        }
        if (*previous == seen) return;
        untracked([&] { sink(seen.second); });
        *previous = std::move(seen);
    });
}

template <NavKey K>
void create_presented_effect(const std::shared_ptr<SidebarState<K>>& state) {
    auto previous = std::make_shared<std::optional<bool>>();
    create_effect([state, previous] {
        if (!state->gate) return;
        const bool shown = state->gate->read();
        // The new value is remembered before the mode checks, so a change that came while no cover
        // was in use is not replayed later.
        if (*previous == shown) return;
        *previous = shown;
        auto& s = *state;
        if (!s.cover_enabled || *s.mode != NavMode::Stack || !*s.cover_shown) return;
        untracked([&] {
            if (!shown) {
                pages::close_top_page(s);
            } else if (s.pages.empty() && s.selected) {
                // The selected key is taken out first, so select() starts from a state with
                // nothing selected and opens the page for that key.
                const std::string key = *std::exchange(s.selected, std::nullopt);
                select(state, key);
            }
        });
    });
}

// The back step is locked while the gate is open in the split mode, for a selected key that the
// gated keys accept. The inputs are read before they are combined, so a false one does not hide
// the others from tracking.
template <NavKey K>
void create_back_lock_effect(const std::shared_ptr<SidebarState<K>>& state, std::shared_ptr<bool> presented,
                             std::function<void(bool raise)> adjust_hold) {
    auto previous = std::make_shared<std::optional<bool>>();
    create_effect([state, presented, adjust_hold = std::move(adjust_hold), previous] {
        const K selection = state->selection.read();
        const bool gate_open = state->gate && state->gate->read();
        const bool split = state->mode_signal.value().get() == NavMode::Split;
        const bool shown_for_key = !state->gated_keys || (*state->gated_keys)(selection);
        const bool locked = gate_open && split && !nav_key_text(selection).empty() && shown_for_key;
        if (*previous == locked) return;
        *previous = locked;
        // The shared flag starts false, so a first result of false ends here and adjust_hold is
        // not asked to lower a hold that was never raised.
        if (*presented == locked) return;
        *presented = locked;
        untracked([&] { adjust_hold(locked); });
    });
}

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_EFFECTS_INSTANTIATE(K)                                                                                 \
    template void create_rows_effect(const std::shared_ptr<SidebarState<K>>&, NavRowsEffectOptions<K>);               \
    template void create_presented_effect(const std::shared_ptr<SidebarState<K>>&);                                   \
    template void create_progress_effect(const std::shared_ptr<SidebarState<K>>&, NavProgressSource<K>,                \
                                         Signal<std::uint64_t>, NavMenuProgressSink);                             \
    template void create_back_lock_effect(const std::shared_ptr<SidebarState<K>>&, std::shared_ptr<bool>,             \
                                          std::function<void(bool)>);

KUV_NAV_EFFECTS_INSTANTIATE(std::string)
KUV_NAV_EFFECTS_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_EFFECTS_INSTANTIATE

} // namespace kuv::nav_sidebar
