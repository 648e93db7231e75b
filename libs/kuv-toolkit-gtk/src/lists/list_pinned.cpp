// The pinned header of a sectioned list: a copy of the header of the section
// at the top, laid over the rows while the header's own row is scrolled out
// of view. The framework keys one cell to each row identity, and the header
// row keeps its cell in the list; the copy is built under the header's
// pinned identity instead, into a cell of its own, and only one copy lives
// at a time.
#include "cell_handle.hpp"
#include "list_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <algorithm>
#include <cmath>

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
}

void unpin(ListState& state) {
    release_copy(state);
    state.pinned->position.reset();
    state.pinned->side.height = 0;
    gtk_widget_set_visible(state.pinned->side.cell, FALSE);
}

} // namespace

void add_pinned_header(const std::shared_ptr<ListState>& state, GtkWidget* overlay) {
    state->pinned.emplace();
    gtk_widget_set_valign(add_side_cell(state, overlay, pinned_side, "kuv-list-pinned"), GTK_ALIGN_START);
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
