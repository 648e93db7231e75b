// Shows a built-in kind's update on the widget of the node it was applied
// to: one handler for each update of the closed set, so an update the
// renderer does not handle fails to compile here.
#pragma once

#include <kuv/spec/builtin_update.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

struct UpdateTarget {
    // The widget is the node's own, not the one of a node it wraps.
    bool own_widget = true;
    // The widget takes control updates: no arrangement or registered
    // renderer read the update first.
    bool controls = true;
};

void show_builtin_update(GtkWidget* widget, const BuiltinUpdate& update, UpdateTarget target);

} // namespace kuv::gtk
