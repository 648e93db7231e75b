/*
 * Carries a row drag from the cell it starts on to a move in the list's source. Starting a drag
 * notes the list and row in the toolkit state; motion and drop both test the pointer's place
 * against that note, and the end of the drag clears it. The dragged number only gives the drop
 * target a type to match, as the row itself is taken from the note. The handlers hold the list
 * weakly and do nothing once it is gone.
 */
#include "list_reorder.hpp"

#include "list_state.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <cmath>
#include <limits>

namespace kuv::gtk::lists {
namespace {

std::optional<RowDrag> row_drag() { return *detail::toolkit_state().row_drag.borrow(); }

void set_row_drag(std::optional<RowDrag> drag) { *detail::toolkit_state().row_drag.borrow() = drag; }

// A predicate the config leaves unset counts as no. This bars such rows from being dragged;
// whether one can be dropped on is left to `reorder_target`.
bool pinned(const NativeListConfig& config, std::uint64_t position) {
    return (config.is_section_header && config.is_section_header(position)) ||
           (config.is_decoration && config.is_decoration(position));
}

// NaN is caught first because `std::clamp` would pass it through, and casting it or an
// out-of-range double to int is undefined. 3e9 becomes 2147483647.
double clamped(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                      static_cast<double>(std::numeric_limits<int>::max()));
}

GdkContentProvider* prepare(const std::weak_ptr<ListState>& weak, GtkDragSource* source, double x, double y) {
    const auto state = weak.lock();
    if (!state || !state->config) return nullptr;
    GtkWidget* cell = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(source));
    const auto position = stored_row_position(cell);
    if (!position || pinned(*state->config, *position)) return nullptr;
    // Noted only after the refusals above, so a drag that never starts leaves no note.
    set_row_drag(RowDrag{state.get(), *position});
    GdkPaintable* icon = gtk_widget_paintable_new(cell);
    // The icon is a picture of the cell and x and y are in the cell, so the picture stays under
    // the pointer where it was grabbed.
    gtk_drag_source_set_icon(source, icon, static_cast<int>(clamped(x)), static_cast<int>(clamped(y)));
    g_object_unref(icon);
    return gdk_content_provider_new_typed(G_TYPE_UINT64, static_cast<guint64>(*position));
}

// Where a drop at y (in the view) would land, when the list's guard accepts it.
std::optional<std::uint64_t> drop_row(ListState& state, double y) {
    const auto drag = row_drag();
    const auto config = state.config;
    if (!drag || drag->list != &state || !config || !config->reorder_target) return std::nullopt;
    const std::uint64_t count = config->count();
    if (count == 0) return std::nullopt;
    std::optional<std::uint64_t> target;
    for (const auto& [cell, position] : bound_in_order(state)) {
        graphene_rect_t bounds;
        GtkWidget* row = gtk_widget_get_parent(cell);
        // The span is half open: with rows at 0 to 40 and 40 to 80, a y of 40 belongs to the
        // second.
        if (row && gtk_widget_compute_bounds(row, GTK_WIDGET(state.list_view), &bounds) && bounds.origin.y <= y &&
            y < bounds.origin.y + bounds.size.height) {
            target = std::min<std::uint64_t>(position, count - 1);
            break;
        }
    }
    // No placed row lies under y, so the row is reckoned from the scroll offset: y 30, offset 400
    // and an estimate of 40 give row 10, or 7 in a list of 8. A negative result becomes 0 before
    // the unsigned cast.
    if (!target) {
        const double value = gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(state.scrolled));
        const double estimate = std::floor((y + value) / state.row_estimate);
        target = std::min<std::uint64_t>(estimate < 0 ? 0 : static_cast<std::uint64_t>(estimate), count - 1);
    }
    // The answer may differ from the row under the pointer; a negative one refuses the drop.
    const std::int64_t landed = config->reorder_target(drag->row, *target);
    if (landed < 0) return std::nullopt;
    return static_cast<std::uint64_t>(landed);
}

bool drop(const std::weak_ptr<ListState>& weak, double y) {
    const auto state = weak.lock();
    if (!state) return false;
    const auto target = drop_row(*state, y);
    if (!target) return false;
    const std::uint64_t from = row_drag()->row;
    const auto config = state->config;
    // A drop that lands on its own row is accepted but moves nothing.
    if (*target != from && config->reorder_move) {
        run_or_defer([config, from, to = *target] { config->reorder_move(from, to); });
        // The rows are read again from the source once the move is done.
        defer_idle([weak] {
            if (const auto alive = weak.lock()) queue_deltas(alive, std::nullopt);
        });
    }
    return true;
}

} // namespace

void add_row_drag_source(const std::weak_ptr<ListState>& list, GtkWidget* cell) {
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_MOVE);
    connect<GdkContentProvider*(GtkDragSource*, double, double)>(
        source, "prepare", static_cast<GdkContentProvider*>(nullptr),
        [list](GtkDragSource* dragged, double x, double y) { return prepare(list, dragged, x, y); });
    // Also runs when a drag is cancelled, so no old row stays noted.
    connect<void(GtkDragSource*, GdkDrag*, gboolean)>(source, "drag-end",
                                                      [](GtkDragSource*, GdkDrag*, gboolean) { set_row_drag(std::nullopt); });
    gtk_widget_add_controller(cell, GTK_EVENT_CONTROLLER(source));
}

void add_row_drop_target(const std::weak_ptr<ListState>& list, GtkWidget* view) {
    // The type must match the one `prepare` provides, or the handlers below never see the drag.
    GtkDropTarget* target = gtk_drop_target_new(G_TYPE_UINT64, GDK_ACTION_MOVE);
    connect<GdkDragAction(GtkDropTarget*, double, double)>(
        target, "motion", GdkDragAction{}, [list](GtkDropTarget*, double, double y) {
            const auto state = list.lock();
            return state && drop_row(*state, y) ? GDK_ACTION_MOVE : GdkDragAction{};
        });
    connect<gboolean(GtkDropTarget*, const GValue*, double, double)>(
        target, "drop", FALSE, [list](GtkDropTarget*, const GValue*, double, double y) -> gboolean { return drop(list, y); });
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(target));
}

} // namespace kuv::gtk::lists
