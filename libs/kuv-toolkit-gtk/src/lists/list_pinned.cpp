// The pinned header of a sectioned list: a copy of the header of the section
// at the top, laid over the rows while the header's own row is scrolled out
// of view. The framework keys one cell to each row identity, and the header
// row keeps its cell in the list; the copy is built under the header's
// pinned identity instead, into a cell of its own, and only one copy lives
// at a time. The copy is no row: assistive technology reads the header's
// own row, and the wheel over the copy scrolls the rows beneath it.
#include "cell_handle.hpp"
#include "list_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::gtk::lists {
namespace {

SideCell* pinned_side(ListState& state) { return state.pinned ? &state.pinned->side : nullptr; }

// The header the top row's section shows, unless the header row itself
// stands wholly in view at the top.
std::optional<std::uint64_t> header_due(const ListState& state) {
    const auto config = state.config;
    if (!config || !config->header_above) return std::nullopt;
    const double page = gtk_adjustment_get_page_size(gtk_scrolled_window_get_vadjustment(state.scrolled));
    for (const RowBounds& row : bound_bounds(state)) {
        if (row.height <= 0 || row.y + row.height <= 0.5 || row.y >= page - 0.5) continue;
        const auto header = config->header_above(row.position);
        if (!header || (*header == row.position && row.y >= -0.5)) return std::nullopt;
        return header;
    }
    return std::nullopt;
}

void release_copy(ListState& state) {
    SideCell& side = state.pinned->side;
    if (const auto key = std::exchange(side.key, std::nullopt); key && state.config && state.config->release_cell)
        state.config->release_cell(*key);
}

// The theme pads the row widgets: the copy stands where the cells of the
// rows stand, so it covers its row exactly.
void line_up_with_rows(const ListState& state, GtkWidget* copy) {
    GtkWidget* view = GTK_WIDGET(state.list_view);
    for (const auto& [cell, row] : state.bound) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(cell, view, &bounds) || bounds.size.width <= 0) continue;
        const double start = bounds.origin.x;
        const double end = gtk_widget_get_width(view) - start - bounds.size.width;
        gtk_widget_set_margin_start(copy, static_cast<int>(std::lround(std::max(start, 0.0))));
        gtk_widget_set_margin_end(copy, static_cast<int>(std::lround(std::max(end, 0.0))));
        return;
    }
}

// Builds the copy of the header at `position`, then lets the previous copy go.
void pin(const std::shared_ptr<ListState>& state, std::uint64_t position) {
    PinnedHeader& pinned = *state->pinned;
    SideCell& side = pinned.side;
    const auto config = state->config;
    if (!config || !config->build_pinned_header) return;
    const auto previous = side.key;
    side.key = config->build_pinned_header(position, cell_handle(side.cell));
    pinned.position = position;
    if (previous && previous != side.key && config->release_cell) config->release_cell(*previous);
    side.height = 0;
    line_up_with_rows(*state, side.cell);
    take_side_height(*state, side, gtk_widget_get_width(side.cell));
    gtk_widget_set_visible(side.cell, TRUE);
    // Showing a widget hands it back to assistive technology, which reads
    // the header's own row instead.
    gtk_accessible_update_state(GTK_ACCESSIBLE(side.cell), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void unpin(ListState& state) {
    release_copy(state);
    state.pinned->position.reset();
    state.pinned->side.height = 0;
    gtk_widget_set_visible(state.pinned->side.cell, FALSE);
}

// How far the next section's header, coming up under the copy, pushes it
// up: its row's top less the copy's height, when that is above 0.
double pushed_up_by(const ListState& state, GtkWidget* overlay) {
    const auto config = state.config;
    const PinnedHeader& pinned = *state.pinned;
    if (!config || !config->is_section_header || !pinned.position) return 0;
    std::optional<double> next_top;
    for (const auto& [cell, position] : bound_in_order(state)) {
        GtkWidget* row = gtk_widget_get_parent(cell);
        graphene_rect_t bounds;
        if (position <= *pinned.position || !row || !gtk_widget_get_child_visible(row) || !config->is_section_header(position) ||
            !gtk_widget_compute_bounds(row, overlay, &bounds))
            continue;
        next_top = bounds.origin.y;
        break;
    }
    return next_top ? std::min(0.0, *next_top - pinned.side.height) : 0.0;
}

gboolean place_copy(const std::weak_ptr<ListState>& weak, GtkOverlay* overlay, GtkWidget* child, GdkRectangle* at) {
    const auto state = weak.lock();
    if (!state || !state->pinned || child != state->pinned->side.cell) return FALSE;
    // Across the whole overlay at its natural height, as the overlay would
    // place it; GTK takes the copy's margins off the rectangle itself.
    const int width = std::max(1, gtk_widget_get_width(GTK_WIDGET(overlay)));
    int height = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
    *at = {0, static_cast<int>(std::lround(pushed_up_by(*state, GTK_WIDGET(overlay)))), width, std::max(1, height)};
    return TRUE;
}

// As the scrolled window would take the step: a wheel's by the page's size
// to the power 2/3, a touchpad's as it comes.
gboolean forward_scroll(const std::weak_ptr<ListState>& weak, GtkEventControllerScroll* controller, double dy) {
    const auto state = weak.lock();
    if (!state) return TRUE;
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state->scrolled);
    double step = dy;
    if (gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL)
        step *= std::pow(gtk_adjustment_get_page_size(vertical), 2.0 / 3.0);
    const double before = gtk_adjustment_get_value(vertical);
    gtk_adjustment_set_value(vertical, before + step);
    if (std::abs(gtk_adjustment_get_value(vertical) - before) > std::numeric_limits<double>::epsilon()) user_scrolled(*state);
    return TRUE;
}

} // namespace

void add_pinned_header(const std::shared_ptr<ListState>& state, GtkWidget* overlay) {
    state->pinned.emplace();
    GtkWidget* copy = add_side_cell(state, overlay, pinned_side, "kuv-list-pinned");
    const std::weak_ptr<ListState> weak = state;
    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    connect<gboolean(GtkEventControllerScroll*, double, double)>(
        wheel, "scroll", TRUE, [weak](GtkEventControllerScroll* controller, double, double dy) {
            return forward_scroll(weak, controller, dy);
        });
    gtk_widget_add_controller(copy, wheel);
    connect<gboolean(GtkOverlay*, GtkWidget*, GdkRectangle*)>(
        overlay, "get-child-position", FALSE,
        [weak](GtkOverlay* over, GtkWidget* child, GdkRectangle* at) { return place_copy(weak, over, child, at); });
    // The next header's row moves under the copy as the rows scroll.
    connect<void(GtkAdjustment*)>(gtk_scrolled_window_get_vadjustment(state->scrolled), "value-changed",
                                  [over = WeakRef<GtkWidget>(overlay)](GtkAdjustment*) {
                                      if (const auto alive = over.get()) gtk_widget_queue_allocate(alive.get());
                                  });
}

void update_pinned_header(const std::shared_ptr<ListState>& state) {
    if (!state->pinned || state->splice_scheduled) return;
    const auto due = header_due(*state);
    if (due == state->pinned->position) return;
    // The tree may be in use while GTK paints.
    run_or_defer([weak = std::weak_ptr(state), due] {
        const auto alive = weak.lock();
        if (!alive || !alive->pinned || due == alive->pinned->position) return;
        if (due) pin(alive, *due);
        else unpin(*alive);
    });
}

void forget_pinned_header(ListState& state) {
    if (!state.pinned) return;
    state.pinned->side.key.reset();
    state.pinned->position.reset();
    state.pinned->side.height = 0;
    gtk_widget_set_visible(state.pinned->side.cell, FALSE);
}

GtkWidget* pinned_header_of(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    if (!state || !state->pinned || !state->pinned->position) return nullptr;
    return state->pinned->side.cell;
}

} // namespace kuv::gtk::lists
