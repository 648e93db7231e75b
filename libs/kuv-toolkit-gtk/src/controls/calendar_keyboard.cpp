// GTK 4.8's calendar keeps its keyboard cell to itself and starts it on no
// cell, so the first arrow key lands on the grid's first cell. It offers no
// call that moves the cell; its own key handler does, so the cell is moved
// with the arrow keys a person would press: to the grid's corner (from any
// cell, or none, six steps up and left reach it), then down and right to
// the selected day.
#include "calendar_keyboard.hpp"

#include "../input/key_kinds.hpp"

#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace kuv::gtk {
namespace {

constexpr int grid_rows = 6;
constexpr int grid_columns = 7;

struct GridCell {
    int row = 0;
    int column = 0;
};

GridCell cell_of(GtkWidget* day) {
    GridCell cell;
    gtk_grid_query_child(GTK_GRID(gtk_widget_get_parent(day)), day, &cell.column, &cell.row, nullptr, nullptr);
    return cell;
}

// The selected day's place among the day cells, counted from the first.
std::optional<GridCell> selected_cell(GtkWidget* grid) {
    std::optional<GridCell> first, selected;
    for (GtkWidget* child = gtk_widget_get_first_child(grid); child; child = gtk_widget_get_next_sibling(child)) {
        if (!is_day_cell(child)) continue;
        const GridCell cell = cell_of(child);
        if (!first || cell.row < first->row || (cell.row == first->row && cell.column < first->column)) first = cell;
        if ((gtk_widget_get_state_flags(child) & GTK_STATE_FLAG_SELECTED) != 0) selected = cell;
    }
    if (!first || !selected) return std::nullopt;
    const GridCell place{selected->row - first->row, selected->column - first->column};
    if (place.row < 0 || place.row >= grid_rows || place.column < 0 || place.column >= grid_columns) return std::nullopt;
    return place;
}

GtkWidget* day_grid(GtkCalendar* calendar) {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(calendar)); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_GRID(child)) return child;
    }
    return nullptr;
}

// The calendar's own key controller: the one that listens in the bubble
// phase, where GTK put it (the Enter watch below listens in the capture
// phase, ahead of it).
GtkEventController* calendar_keys(GtkCalendar* calendar) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(calendar));
    GtkEventController* found = nullptr;
    for (guint index = 0; found == nullptr && index < g_list_model_get_n_items(controllers); ++index) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, index));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller) &&
            gtk_event_controller_get_propagation_phase(controller) == GTK_PHASE_BUBBLE)
            found = controller;
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

bool press(GtkEventController* keys, guint key, int times = 1) {
    gboolean handled = FALSE;
    for (int step = 0; step < times; ++step)
        g_signal_emit_by_name(keys, "key-pressed", key, 0U, static_cast<GdkModifierType>(0), &handled);
    return handled != FALSE;
}

bool picks_day(guint key, GdkModifierType state) {
    return (state & gtk_accelerator_get_default_mod_mask()) == 0 && (input::is_enter_key(key) || input::is_space_key(key));
}

void move_keyboard_to_selected_day(GtkCalendar* calendar) {
    GtkWidget* grid = day_grid(calendar);
    GtkEventController* keys = calendar_keys(calendar);
    const auto cell = grid ? selected_cell(grid) : std::nullopt;
    if (keys == nullptr || !cell) return;
    // Columns count from the start of the week, on the right in a
    // right-to-left text, where the calendar turns its arrow keys round.
    const bool right_to_left = gtk_widget_get_direction(GTK_WIDGET(calendar)) == GTK_TEXT_DIR_RTL;
    const guint toward_start = right_to_left ? GDK_KEY_Right : GDK_KEY_Left;
    const guint toward_end = right_to_left ? GDK_KEY_Left : GDK_KEY_Right;
    press(keys, GDK_KEY_Up, grid_rows);
    press(keys, toward_start, grid_columns - 1);
    press(keys, GDK_KEY_Down, cell->row);
    press(keys, toward_end, cell->column);
}

} // namespace

bool is_day_cell(GtkWidget* widget) { return GTK_IS_LABEL(widget) && gtk_widget_has_css_class(widget, "day-number"); }

void start_keyboard_on_selected_day(GtkCalendar* calendar) {
    GtkEventController* focus = gtk_event_controller_focus_new();
    connect<void(GtkEventControllerFocus*)>(focus, "enter", [](GtkEventControllerFocus* controller) {
        move_keyboard_to_selected_day(GTK_CALENDAR(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller))));
    });
    gtk_widget_add_controller(GTK_WIDGET(calendar), focus);
    // A popover that opens again gives the keyboard back to the calendar
    // that kept it inside the popover: no focus enters, the calendar maps.
    connect<void(GtkWidget*)>(calendar, "map", [](GtkWidget* shown) { move_keyboard_to_selected_day(GTK_CALENDAR(shown)); });
}

void pick_day_with_enter(GtkCalendar* calendar, std::function<void()> picked) {
    GtkEventController* keys = gtk_event_controller_key_new();
    // Ahead of the calendar's own handler, which would take Space alone.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    auto after_pick = std::make_shared<std::function<void()>>(std::move(picked));
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [after_pick](GtkEventControllerKey* controller, guint key, guint, GdkModifierType state) -> gboolean {
            if (!picks_day(key, state)) return FALSE;
            GtkEventController* own = calendar_keys(GTK_CALENDAR(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller))));
            // Without a day under the keyboard nothing is picked.
            if (own == nullptr || !press(own, GDK_KEY_space)) return FALSE;
            if (*after_pick) (*after_pick)();
            return TRUE;
        });
    gtk_widget_add_controller(GTK_WIDGET(calendar), keys);
}

} // namespace kuv::gtk
