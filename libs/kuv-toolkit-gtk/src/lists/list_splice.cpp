// Row deltas reach the list model in one splice: in a turn of the main loop
// of its own right after the change, so the frame that shows them lays out
// and paints without also binding the cells, or at the start of a frame whose
// own events made them. Deltas that do not fit the rows shown reload the
// model to the source's count instead.
#include "list_state.hpp"
#include "splice_plan.hpp"

#include "../lib/log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <algorithm>

namespace kuv::gtk::lists {
namespace {

std::vector<WeakRef<GtkListItem>> bound_items(const ListState& state) {
    std::vector<WeakRef<GtkListItem>> items;
    for (const auto& [cell, position] : bound_in_order(state)) items.push_back(state.bound.at(cell).item);
    return items;
}

// The bound cells whose position now carries another row than the one they
// were bound for, or no row at all.
std::vector<const BoundRow*> misplaced_rows(const ListState& state) {
    std::vector<const BoundRow*> rows;
    if (!state.config) return rows;
    const std::uint64_t count = state.config->count();
    for (const auto& [cell, position] : bound_in_order(state)) {
        const BoundRow& row = state.bound.at(cell);
        if (position >= count || row.identity != state.config->entry_key(position)) rows.push_back(&row);
    }
    return rows;
}

// A cell GTK kept through the splices moved with its row, so only cells
// caught between splices that met each other, or cells a reload left in
// place, can be misplaced.
std::vector<WeakRef<GtkListItem>> misplaced_items(const ListState& state) {
    std::vector<WeakRef<GtkListItem>> items;
    for (const BoundRow* row : misplaced_rows(state)) items.push_back(row->item);
    return items;
}

// Misplaced cells, and cells whose rows the tree let go of for the reload:
// a row that vanished and came back before the reload shows in place, but
// its content is out of the tree's reach until it is bound again.
std::vector<WeakRef<GtkListItem>> items_to_rebind_after_reload(ListState& state) {
    const auto let_go = std::exchange(state.let_go_for_reload, {});
    const auto misplaced = misplaced_rows(state);
    std::vector<WeakRef<GtkListItem>> items;
    for (const auto& [cell, position] : bound_in_order(state)) {
        const BoundRow& row = state.bound.at(cell);
        if (let_go.contains(row.identity) || std::ranges::find(misplaced, &row) != misplaced.end())
            items.push_back(row.item);
    }
    return items;
}

// A splice moves the cells GTK keeps bound: their positions are stored again.
void store_row_positions(const ListState& state) {
    for (const auto& [cell, position] : bound_in_order(state)) store_row_position(cell, position);
}

// Cells bound before the splice show what is at their position now.
void rebind(const std::shared_ptr<ListState>& state, std::vector<WeakRef<GtkListItem>> items) {
    run_or_defer([weak = std::weak_ptr(state), items = std::move(items)] {
        const auto alive = weak.lock();
        if (!alive) return;
        const guint count = g_list_model_get_n_items(G_LIST_MODEL(alive->model.get()));
        for (const auto& item : items) {
            const auto bound = item.get();
            GtkWidget* cell = bound ? gtk_list_item_get_child(bound.get()) : nullptr;
            if (!cell || gtk_list_item_get_position(bound.get()) >= count) continue;
            bind_item(alive, bound.get(), true);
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

// The identity of the selected row, read from its cell before a splice
// moves the cells.
std::optional<std::uint64_t> selected_identity(const ListState& state) {
    const guint selected = gtk_single_selection_get_selected(state.selection);
    if (selected == GTK_INVALID_LIST_POSITION) return std::nullopt;
    for (const auto& [cell, row] : state.bound)
        if (bound_position(row) == selected) return row.identity;
    return std::nullopt;
}

// A splice that replaces the selected row (its content changed, or it moved)
// drops GTK's selection; the framework still has the row selected and sends
// nothing, so the selection follows the row to its new place.
void follow_selected_row(ListState& state, std::optional<std::uint64_t> identity) {
    if (!identity || !state.config || gtk_single_selection_get_selected(state.selection) != GTK_INVALID_LIST_POSITION)
        return;
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state.model.get()));
    for (guint position = 0; position < count; ++position) {
        if (state.config->entry_key(position) != *identity) continue;
        gtk_single_selection_set_selected(state.selection, position);
        return;
    }
}

// The cells keep their positions: only those whose row changed are bound
// again, unless every cell lost its content.
void reload_rows(const std::shared_ptr<ListState>& state, std::uint64_t source, Reload reload) {
    KuvRowCount* model = state->model.get();
    const guint shown = g_list_model_get_n_items(G_LIST_MODEL(model));
    const auto wanted = static_cast<guint>(std::min<std::uint64_t>(source, GTK_INVALID_LIST_POSITION - 1));
    if (shown < wanted) splice_row_count(model, shown, 0, wanted - shown);
    else if (wanted < shown) splice_row_count(model, wanted, shown - wanted, 0);
    rebind(state, reload == Reload::EveryCell ? bound_items(*state) : items_to_rebind_after_reload(*state));
}

} // namespace

void apply_pending_deltas(const std::shared_ptr<ListState>& state) {
    if (!state->splice_scheduled) return;
    std::vector<Splice> deltas = std::exchange(state->pending, {});
    const Reload reload = std::exchange(state->reload, Reload::None);
    state->splice_scheduled = false;
    const std::uint64_t source = state->config ? state->config->count() : 0;
    KuvRowCount* model = state->model.get();
    const guint shown = g_list_model_get_n_items(G_LIST_MODEL(model));
    std::optional<std::vector<SpliceOp>> plan;
    if (reload == Reload::None) {
        plan = plan_splices(deltas, shown, source);
        if (!plan)
            log::warn(detail::kToolkitLog, "list splice of {} deltas does not fit the {} rows shown (source has {}): reloading",
                      deltas.size(), shown, source);
    }
    state->selection_muted = true;
    if (plan) {
        const auto selected_row = state->selection ? selected_identity(*state) : std::nullopt;
        state->binds_held = true;
        for (const SpliceOp& op : *plan) splice_row_count(model, op.position, op.removed, op.added);
        state->binds_held = false;
        bind_held_cells(state);
        if (plan->size() > 1) rebind(state, misplaced_items(*state));
        if (state->selection && std::exchange(state->selection_after_splice, false)) {
            select_stored(*state);
        } else if (state->selection) {
            follow_selected_row(*state, selected_row);
            state->stored_selection = gtk_single_selection_get_selected(state->selection);
        }
    } else {
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state->scrolled);
        const double value = gtk_adjustment_get_value(vertical);
        reload_rows(state, source, reload);
        // A running row scroll drives the view on from where it stands.
        if (state->scroll_id == 0) gtk_adjustment_set_value(vertical, value);
        state->selection_after_splice = false;
        if (state->selection) select_stored(*state);
    }
    state->selection_muted = false;
    store_row_positions(*state);
    ++state->splice_generation;
    state->report_pending = true;
}

void queue_list_deltas(GtkWidget* outer, std::optional<DisplaySplices> deltas) {
    if (const auto state = list_state_for(outer)) queue_deltas(state, std::move(deltas));
}

void queue_deltas(const std::shared_ptr<ListState>& state, std::optional<DisplaySplices> deltas) {
    if (!deltas) {
        state->reload = std::max(state->reload, Reload::MovedCells);
        state->pending.clear();
    } else if (state->reload == Reload::None) {
        state->pending.insert(state->pending.end(), deltas->splices.begin(), deltas->splices.end());
    }
    if (std::exchange(state->splice_scheduled, true)) return;
    auto apply = [weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock()) apply_pending_deltas(alive);
    };
    // A list not on screen yet takes its rows at its first frame, which
    // lays its cells out.
    if (state->frame_clock && gtk_widget_get_mapped(GTK_WIDGET(state->scrolled))) after_this_event(std::move(apply));
    else defer_idle(std::move(apply));
}

std::vector<CellKey> cells_a_reload_moves(GtkWidget* outer) {
    std::vector<CellKey> keys;
    if (const auto state = list_state_for(outer))
        for (const BoundRow* row : misplaced_rows(*state)) {
            keys.push_back(row->identity);
            state->let_go_for_reload.insert(row->identity);
        }
    return keys;
}

} // namespace kuv::gtk::lists
