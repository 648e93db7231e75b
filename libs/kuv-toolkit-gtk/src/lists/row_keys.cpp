#include "row_keys.hpp"

#include "list_state.hpp"

#include "../input/key_kinds.hpp"
#include "../menus/menus_private.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <optional>

namespace kuv::gtk::lists {
namespace {

struct FocusedRow {
    GtkWidget* row = nullptr;    // GTK's row widget, the cell's parent
    GtkWidget* focus = nullptr;  // the row itself, or a control inside it
    std::uint32_t position = 0;
    bool is_row() const { return focus == row; }
};

// The row that has the keyboard, itself or in one of its controls.
std::optional<FocusedRow> focused_row(const ListState& state, GtkWidget* view) {
    GtkRoot* root = gtk_widget_get_root(view);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    if (focus == nullptr) return std::nullopt;
    for (const auto& [cell, row] : state.bound) {
        GtkWidget* item = gtk_widget_get_parent(cell);
        if (focus != item && !gtk_widget_is_ancestor(focus, item)) continue;
        const auto position = bound_position(row);
        if (!position) return std::nullopt;
        return FocusedRow{item, focus, *position};
    }
    return std::nullopt;
}

bool select_row(ListState& state, std::uint32_t position) {
    if (state.selection == nullptr) return false;
    if (gtk_single_selection_get_selected(state.selection) != position)
        gtk_single_selection_set_selected(state.selection, position);
    return true;
}

// The leading edge's first action, else the trailing edge's.
bool run_first_row_action(const ListState& state, std::uint32_t position) {
    const auto config = state.config;
    if (!config || !config->swipe_offer || !config->swipe_press) return false;
    for (const SwipeEdge edge : {SwipeEdge::Leading, SwipeEdge::Trailing}) {
        if (config->swipe_offer(position, edge).empty()) continue;
        run_or_defer([config, position, edge] { config->swipe_press(position, edge, 0); });
        return true;
    }
    return false;
}

bool on_row_key(const std::shared_ptr<ListState>& state, GtkWidget* view, guint key, GdkModifierType held) {
    const auto row = focused_row(*state, view);
    if (!row) return false;
    const auto modifiers = held & gtk_accelerator_get_default_mod_mask();
    // Space on a control inside the row is the control's own.
    if (input::is_space_key(key) && modifiers == 0) return row->is_row() && select_row(*state, row->position);
    if (input::is_enter_key(key) && modifiers == GDK_CONTROL_MASK) return run_first_row_action(*state, row->position);
    // A control's own menu first, else the row's.
    if (detail::is_menu_key(key, held))
        return detail::show_context_menu_within(row->focus) || detail::show_context_menu_within(row->row);
    return false;
}

} // namespace

void add_row_keys(const std::weak_ptr<ListState>& list, GtkWidget* view) {
    GtkEventController* keys = gtk_event_controller_key_new();
    // Ahead of the row's own bindings, which toggle the selection on Space.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [list](GtkEventControllerKey* controller, guint key, guint, GdkModifierType held) -> gboolean {
            const auto state = list.lock();
            GtkWidget* view = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            return state && on_row_key(state, view, key, held) ? TRUE : FALSE;
        });
    gtk_widget_add_controller(view, keys);
}

} // namespace kuv::gtk::lists
