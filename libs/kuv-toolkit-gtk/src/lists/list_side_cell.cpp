// The cells a list shows apart from its rows: built and measured by the
// tree under keys of their own, laid out at the height it measured.
#include "list_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/cell.hpp>

#include <cmath>

namespace kuv::gtk::lists {
namespace {

// The two callbacks hold the list weakly and look the side cell up through `side_of` on each call,
// so they cope with a list that is gone or has no such cell: the first then does nothing and the
// second answers a height of 0. The first stores the measured height, the second only reads it
// back.
void install_layout(const std::weak_ptr<ListState>& weak, GtkWidget* cell, SideCellOf side_of) {
    cell::set_layout(
        cell,
        [weak, side_of](GtkWidget*, double width) {
            run_or_defer([weak, side_of, width] {
                const auto alive = weak.lock();
                if (SideCell* side = alive ? side_of(*alive) : nullptr) take_side_height(*alive, *side, width);
            });
        },
        [weak, side_of](GtkWidget*) {
            const auto alive = weak.lock();
            const SideCell* side = alive ? side_of(*alive) : nullptr;
            return side ? side->height : 0.0;
        });
}

} // namespace

GtkWidget* add_side_cell(const std::shared_ptr<ListState>& state, GtkWidget* overlay, SideCellOf side_of,
                         const char* css_class) {
    GtkWidget* cell = cell::new_cell();
    gtk_widget_add_css_class(cell, css_class);
    gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_visible(cell, FALSE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), cell);
    // `side_of` must already find the side cell here: unlike in the callbacks, its result is used
    // without a null check.
    side_of(*state)->cell = cell;
    install_layout(state, cell, side_of);
    return cell;
}

void take_side_height(ListState& state, SideCell& side, double width) {
    const auto config = state.config;
    if (!side.key || !config) return;
    // A width of 1 or less stores no new size; the cached one is still read.
    if (width > 1) config->store_cell_size(*side.key, width);
    const double height = config->cached_cell_size(*side.key, width);
    // A new height queues a resize, whose layout comes back here. Stopping at a difference within
    // the tolerance lets that cycle settle.
    if (std::abs(height - side.height) <= row_height_tolerance) return;
    side.height = height;
    gtk_widget_queue_resize(side.cell);
}

} // namespace kuv::gtk::lists
