/*
 * Turns a sideways drag on a list row into a popover of that row's actions. One drag gesture on
 * the whole view remembers the cell under the starting point, and the end of the drag checks
 * distance and direction, then reads the row's position and asks the configuration for the actions
 * of that edge. Pressing a button closes the popover and passes the action's index back to the
 * configuration. The cell is held weakly between the two signals, so a drag whose cell has gone
 * ends without an offer.
 */
#include "list_swipe.hpp"

#include "list_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <cmath>

namespace kuv::gtk::lists {
namespace {

// How far a drag must go across, and more across than along, to count.
constexpr double swipe_distance = 48;

// Unparenting gives up the parent's hold on the popover, which a popover set by hand on a widget
// needs. The check makes a call without a parent do nothing.
void close_actions(GtkPopover* popover) {
    if (gtk_widget_get_parent(GTK_WIDGET(popover))) gtk_widget_unparent(GTK_WIDGET(popover));
}

// The caller has checked that the configuration and its `swipe_offer` exist. An empty offer shows
// nothing.
void offer_actions(const std::shared_ptr<ListState>& state, GtkWidget* cell, std::uint64_t position, SwipeEdge edge) {
    const auto config = state->config;
    const std::vector<SwipeAction> actions = config->swipe_offer(position, edge);
    if (actions.empty()) return;
    GtkWidget* popover = gtk_popover_new();
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    for (std::uint64_t index = 0; index < actions.size(); ++index) {
        GtkWidget* button = gtk_button_new_with_label(actions[index].id.c_str());
        // The handler keeps the configuration that made the offer, so the index still refers to
        // that list of actions if the state has since taken another configuration.
        connect<void(GtkButton*)>(button, "clicked", [config, position, edge, index, popover](GtkButton*) {
            gtk_popover_popdown(GTK_POPOVER(popover));
            run_or_defer([config, position, edge, index] { config->swipe_press(position, edge, index); });
        });
        gtk_box_append(GTK_BOX(buttons), button);
    }
    gtk_popover_set_child(GTK_POPOVER(popover), buttons);
    gtk_popover_set_position(GTK_POPOVER(popover), edge == SwipeEdge::Leading ? GTK_POS_RIGHT : GTK_POS_LEFT);
    gtk_widget_set_parent(popover, cell);
    connect<void(GtkPopover*)>(popover, "closed", [](GtkPopover* closed) { close_actions(closed); });
    gtk_popover_popup(GTK_POPOVER(popover));
}

// The bound cell under a point of the list view, or null.
GtkWidget* cell_at(const ListState& state, GtkWidget* view, double x, double y) {
    // The pick gives the innermost widget, such as a label inside a cell, so the walk climbs until
    // it meets a bound cell or reaches the view.
    for (GtkWidget* picked = gtk_widget_pick(view, x, y, GTK_PICK_DEFAULT); picked && picked != view;
         picked = gtk_widget_get_parent(picked))
        if (state.bound.contains(picked)) return picked;
    return nullptr;
}

// The drag's row is the one it began on, as a per-row gesture would have it.
void on_drag_begin(const std::weak_ptr<ListState>& weak, GtkGestureDrag* gesture, double x, double y,
                   WeakRef<GtkWidget>& started_on) {
    const auto state = weak.lock();
    GtkWidget* view = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    started_on = WeakRef<GtkWidget>(state ? cell_at(*state, view, x, y) : nullptr);
}

void on_drag_end(const std::weak_ptr<ListState>& weak, double dx, double dy, const WeakRef<GtkWidget>& started_on) {
    const auto state = weak.lock();
    if (!state || !state->config || !state->config->swipe_offer) return;
    // A drag of 60 across and 20 along counts; 40 across is too short, and 60 by 60 is not more
    // across than along.
    if (std::abs(dx) < swipe_distance || std::abs(dx) <= std::abs(dy)) return;
    const auto cell = started_on.get();
    if (!cell) return;
    // The cell may still exist but have been unbound during the drag, so it is looked up again and
    // its position read only now.
    const auto found = state->bound.find(cell.get());
    if (found == state->bound.end()) return;
    const auto position = bound_position(found->second);
    if (!position) return;
    // The leading edge is where text starts.
    const bool towards_end = (dx > 0) == (gtk_widget_get_direction(cell.get()) != GTK_TEXT_DIR_RTL);
    // In left-to-right text a drag of +60 gives the leading edge and -60 the trailing one;
    // right-to-left text swaps them.
    offer_actions(state, cell.get(), *position, towards_end ? SwipeEdge::Leading : SwipeEdge::Trailing);
}

} // namespace

void add_row_swipe(const std::weak_ptr<ListState>& list, GtkWidget* view) {
    GtkGesture* drag = gtk_gesture_drag_new();
    // Both handlers share this one reference: the begin handler overwrites it on each drag, and
    // the end handler reads it.
    const auto started_on = std::make_shared<WeakRef<GtkWidget>>();
    connect<void(GtkGestureDrag*, double, double)>(
        drag, "drag-begin",
        [list, started_on](GtkGestureDrag* gesture, double x, double y) { on_drag_begin(list, gesture, x, y, *started_on); });
    connect<void(GtkGestureDrag*, double, double)>(
        drag, "drag-end", [list, started_on](GtkGestureDrag*, double dx, double dy) { on_drag_end(list, dx, dy, *started_on); });
    // The view takes ownership of the gesture, so it is not released here.
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(drag));
}

} // namespace kuv::gtk::lists
