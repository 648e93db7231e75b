// The Tree piece's effects: the outline reloads when the items change and
// is told its expansion again, parents first; the host's selection,
// expansion and reveal requests reach the outline.
#include "tree_state.hpp"

#include <kuv/list/tree_ops.hpp>
#include <kuv/pieces/row_id.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv::detail {

namespace {

// The rebuild stands outside untracked, so the items it reads are what this effect follows. The
// first run only subscribes, because the mount has already loaded the outline.
void create_outline_rows_effect(const std::shared_ptr<TreePieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            state->model->rebuild();
            if (std::exchange(first, false)) return;
            // Without this, the host's selection read by send_selection would become a dependency,
            // and each change of selection would reload the whole outline.
            untracked([&] {
                tree::outline_reload(state->node);
                reexpand(*state);
                send_selection(*state);
            });
        },
        1);
}

// Sends only the difference between the host's set and expanded_ids. With 1 and 2 open and 2 and 3
// wanted, row 3 is opened, row 1 is closed and row 2 is left alone.
void create_expanded_watcher(const std::shared_ptr<TreePieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            const auto keys = state->parts.expanded->get();
            if (std::exchange(first, false)) return;
            untracked([&] {
                const auto wanted = TreePieceState::ids_of({keys.begin(), keys.end()});
                const std::set<std::uint64_t> now(wanted.begin(), wanted.end());
                for (const std::uint64_t id : wanted)
                    if (!state->expanded_ids.contains(id)) tree::set_tree_row_expanded(state->node, id, true);
                for (const std::uint64_t id : state->expanded_ids)
                    if (!now.contains(id)) tree::set_tree_row_expanded(state->node, id, false);
                // Kept as the starting point of the next comparison.
                state->expanded_ids = now;
            });
        },
        1);
}

void create_outline_selection_effect(const std::shared_ptr<TreePieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            // Called before the first-run check, since an effect that returned earlier would
            // subscribe to nothing.
            auto keys = state->parts.selected();
            if (std::exchange(first, false)) return;
            untracked([&] {
                tree::outline_send_rows(state->node,
                                        AnyValue::make<std::vector<std::uint64_t>>(TreePieceState::ids_of(keys)));
            });
        },
        0);
}

void create_reveal_watcher(const std::shared_ptr<TreePieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            const auto key = state->parts.reveal->get();
            if (std::exchange(first, false) || !key) return;
            untracked([&] {
                const std::uint64_t id = row_id(*key);
                auto chain = state->ancestors(id);
                // The chain runs from the nearest parent upwards, so it is walked backwards: for c
                // in b in a it holds b, a, and a is opened before b.
                for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor) {
                    tree::set_tree_row_expanded(state->node, *ancestor, true);
                    // Recorded before the host's set changes, so the expanded watcher finds this
                    // row open already and does not send it again.
                    state->expanded_ids.insert(*ancestor);
                    if (!state->parts.expanded) continue;
                    if (const auto ancestor_key = state->model->map_item(*ancestor)) {
                        auto keys = state->parts.expanded->get_untracked();
                        keys.insert(*ancestor_key);
                        state->parts.expanded->set(std::move(keys));
                    }
                }
                tree::outline_select_row(state->node, id);
            });
        },
        1);
}

} // namespace

// The last three effects dereference or call an optional part, so each is created only when the
// host supplied that part.
void create_tree_effects(const std::shared_ptr<TreePieceState>& state) {
    create_outline_rows_effect(state);
    if (state->parts.expanded) create_expanded_watcher(state);
    if (state->parts.selected) create_outline_selection_effect(state);
    if (state->parts.reveal) create_reveal_watcher(state);
}

} // namespace kuv::detail
