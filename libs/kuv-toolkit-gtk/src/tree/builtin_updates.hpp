// Shows a built-in kind's update on the widget of the node it was applied
// to: one handler for each update of the closed set, so an update the
// renderer does not handle fails to compile here.
#pragma once

#include <kuv/spec/animation.hpp>
#include <kuv/spec/builtin_update.hpp>

#include <gtk/gtk.h>

#include <optional>

namespace kuv::gtk {

struct UpdateTarget {
    // The main window's root fixed, where covers are shown; null before a window.
    GtkWidget* root = nullptr;
    // The widget is the node's own, not the one of a node it wraps.
    bool own_widget = true;
    // The widget takes control updates: it is no registered kind's, whose
    // renderer shows its own updates only.
    bool controls = true;
    // The widget is a standard list row ("kuv.list_item").
    bool list_item = false;
    // What a background's change moves with.
    std::optional<Animation> animation;
};

void show_builtin_update(GtkWidget* widget, const BuiltinUpdate& update, const UpdateTarget& target);

} // namespace kuv::gtk
