// Row deltas reach the list model in one splice: at the start of the next
// frame, so the frame after the change shows it, or on idle when no frame
// comes first. Deltas that do not fit the rows shown reload the model to the
// source's count instead.
#include "list_state.hpp"
#include "splice_plan.hpp"

#include "../lib/log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

namespace kuv::gtk::lists {
namespace {

std::vector<WeakRef<GtkListItem>> bound_items(const ListState& state) {
    std::vector<WeakRef<GtkListItem>> items;
    for (const auto& [cell, position] : bound_in_order(state)) items.push_back(state.bound.at(cell).item);
    return items;
}

// The bound cells whose position now carries another row than the one they
// were bound for: a cell GTK kept through the splices moved with its row, so
// only cells caught between splices that met each other can be wrong.
std::vector<WeakRef<GtkListItem>> misplaced_items(const ListState& state) {
    std::vector<WeakRef<GtkListItem>> items;
    if (!state.config) return items;
    for (const auto& [cell, position] : bound_in_order(state)) {
        const BoundRow& row = state.bound.at(cell);
        if (row.identity != state.config->entry_key(position)) items.push_back(row.item);
    }
    return items;
}

// Cells bound before the splice show what is at their position now.
void rebind(const std::shared_ptr<ListState>& state, std::vector<WeakRef<GtkListItem>> items) {
    run_or_defer([weak = std::weak_ptr(state), items = std::move(items)] {
        const auto alive = weak.lock();
        if (!alive) return;
        const guint count = g_list_model_get_n_items(G_LIST_MODEL(alive->model.get()));
        for (const auto& item : items) {
            const auto bound = item.get();
            if (bound && gtk_list_item_get_position(bound.get()) < count) bind_item(alive, bound.get(), true);
        }
    });
}

// Selects the stored position, or nothing when it is past the rows.
void select_stored(ListState& state) {
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state.model.get()));
    gtk_single_selection_set_selected(state.selection,
                                      state.stored_selection < count ? state.stored_selection : GTK_INVALID_LIST_POSITION);
    state.stored_selection = gtk_single_selection_get_selected(state.selection);
}

void reload_rows(const std::shared_ptr<ListState>& state, std::uint64_t source) {
    KuvRowCount* model = state->model.get();
    const guint shown = g_list_model_get_n_items(G_LIST_MODEL(model));
    const auto wanted = static_cast<guint>(std::min<std::uint64_t>(source, GTK_INVALID_LIST_POSITION - 1));
    if (shown < wanted) splice_row_count(model, shown, 0, wanted - shown);
    else if (wanted < shown) splice_row_count(model, wanted, shown - wanted, 0);
    rebind(state, bound_items(*state));
}

} // namespace

void apply_pending_deltas(const std::shared_ptr<ListState>& state) {
    if (!state->splice_scheduled) return;
    std::vector<Splice> deltas = std::exchange(state->pending, {});
    const bool reload = std::exchange(state->reload_requested, false);
    state->splice_scheduled = false;
    const std::uint64_t source = state->config ? state->config->count() : 0;
    KuvRowCount* model = state->model.get();
    const guint shown = g_list_model_get_n_items(G_LIST_MODEL(model));
    std::optional<std::vector<SpliceOp>> plan;
    if (!reload) {
        plan = plan_splices(deltas, shown, source);
        if (!plan)
            log::warn(detail::kToolkitLog, "list splice of {} deltas does not fit the {} rows shown (source has {}): reloading",
                      deltas.size(), shown, source);
    }
    state->selection_muted = true;
    if (plan) {
        for (const SpliceOp& op : *plan) splice_row_count(model, op.position, op.removed, op.added);
        if (plan->size() > 1) rebind(state, misplaced_items(*state));
        if (state->selection && std::exchange(state->selection_after_splice, false))
            select_stored(*state);
        else if (state->selection)
            state->stored_selection = gtk_single_selection_get_selected(state->selection);
    } else {
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state->scrolled);
        const double value = gtk_adjustment_get_value(vertical);
        reload_rows(state, source);
        gtk_adjustment_set_value(vertical, value);
        state->selection_after_splice = false;
        if (state->selection) select_stored(*state);
    }
    state->selection_muted = false;
    ++state->splice_generation;
    state->report_pending = true;
}

void queue_list_deltas(GtkWidget* outer, std::optional<std::vector<Splice>> deltas) {
    const auto state = list_state_for(outer);
    if (!state) return;
    if (!deltas) {
        state->reload_requested = true;
        state->pending.clear();
    } else if (!state->reload_requested) {
        state->pending.insert(state->pending.end(), deltas->begin(), deltas->end());
    }
    if (std::exchange(state->splice_scheduled, true)) return;
    defer_idle([weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock()) apply_pending_deltas(alive);
    });
}

} // namespace kuv::gtk::lists
