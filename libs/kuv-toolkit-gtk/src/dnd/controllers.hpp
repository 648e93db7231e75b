// A widget is one drag source and one drop target at most: setting either
// again replaces the earlier controller.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::dnd {

enum class ControllerRole { DragSource, DropTarget };

// Adds the controller in the role (dropping the one it had), and makes the
// widget take pointer events.
void replace_controller(GtkWidget* widget, GtkEventController* controller, ControllerRole role);

} // namespace kuv::gtk::dnd
