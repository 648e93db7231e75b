/*
 * Searches the widget and then its descendants, depth first, for a controller with a current
 * event, and hands that event's modifier state, turned into framework bits, to
 * note_pointer_modifiers. When the search finds nothing, an empty state is passed on rather than
 * the call being skipped.
 */
#include "event_modifiers.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>

#include <optional>

namespace kuv::gtk::input {
namespace {

std::optional<GdkModifierType> own_event_state(GtkWidget* widget) {
    // GTK returns the controller list and each of its items as a new reference, so both are
    // adopted; taking another reference would leak them.
    const auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget));
    const guint count = g_list_model_get_n_items(controllers.get());
    for (guint index = 0; index < count; ++index) {
        const auto controller = GObjectPtr<GtkEventController>::adopt(
            static_cast<GtkEventController*>(g_list_model_get_item(controllers.get(), index)));
        if (gtk_event_controller_get_current_event(controller.get()) != nullptr)
            return gtk_event_controller_get_current_event_state(controller.get());
    }
    return std::nullopt;
}

std::optional<GdkModifierType> current_event_state(GtkWidget* widget) {
    if (const auto state = own_event_state(widget)) return state;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (const auto state = current_event_state(child)) return state;
    return std::nullopt;
}

} // namespace

void note_modifiers_of_current_event(GtkWidget* widget) {
    note_pointer_modifiers(modifier_bits(current_event_state(widget).value_or(GdkModifierType{})));
}

} // namespace kuv::gtk::input
