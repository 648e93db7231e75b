// The empty view of a list: what stands in for rows while there are none,
// laid over the list view, which then has no rows at all. As a row it would
// read to assistive technology as a list of one item; apart from the rows,
// in a cell with the status role, it reads as the message it is.
#include "cell_handle.hpp"
#include "list_state.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/core/core_state.hpp>

namespace kuv::gtk::lists {
namespace {

SideCell* empty_side(ListState& state) { return state.empty_view ? &state.empty_view->side : nullptr; }

// Builds the view when it is wanted and not there, lets it go when it is
// there and no longer wanted.
void follow_wish(const std::shared_ptr<ListState>& state) {
    EmptyView& empty = *state->empty_view;
    SideCell& side = empty.side;
    const auto config = state->config;
    if (empty.wanted && !side.key && config && config->build_empty_view) {
        side.key = config->build_empty_view(cell_handle(side.cell));
        name_by_shown_labels(side.cell);
        side.height = 0;
        take_side_height(*state, side, gtk_widget_get_width(side.cell));
        gtk_widget_set_visible(side.cell, TRUE);
    } else if (!empty.wanted && side.key) {
        gtk_widget_set_visible(side.cell, FALSE);
        if (config && config->release_cell) config->release_cell(*side.key);
        side.key.reset();
        side.height = 0;
    }
}

} // namespace

void add_empty_view(const std::shared_ptr<ListState>& state, GtkWidget* overlay) {
    state->empty_view.emplace();
    GtkWidget* cell = add_side_cell(state, overlay, empty_side, "kuv-list-empty");
    // Before GTK reports the widget to assistive technology: a role it has
    // reported stays.
    g_object_set(cell, "accessible-role", GTK_ACCESSIBLE_ROLE_STATUS, nullptr);
}

void show_empty_view(GtkWidget* outer, bool shown) {
    const auto state = list_state_for(outer);
    if (!state || !state->empty_view || state->empty_view->wanted == shown) return;
    state->empty_view->wanted = shown;
    // The tree may be in use: the view is built or let go once it is free.
    run_or_defer([weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock(); alive && alive->empty_view) follow_wish(alive);
    });
}

void forget_empty_view(ListState& state) {
    if (!state.empty_view) return;
    SideCell& side = state.empty_view->side;
    side.key.reset();
    side.height = 0;
    state.empty_view->wanted = false;
    gtk_widget_set_visible(side.cell, FALSE);
}

GtkWidget* empty_view_of(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    if (!state || !state->empty_view || !state->empty_view->side.key) return nullptr;
    return state->empty_view->side.cell;
}

} // namespace kuv::gtk::lists
