// KuvSettingsSlotHost: a widget holding one child whose size the framework's
// layout decides. It takes its width from its allocation (it never asks for
// one), reports the child's height for that width when told to follow it,
// gives the child at least its minimum size, and tells its owner each width
// it is given, so the framework can lay the child's content out at it.
//
//   GtkWidget* host = kuv::settings::gtk::new_slot_host(true);
//   gtk_widget_set_parent(slot_widget, host);
//   kuv::settings::gtk::set_width_callback(host, [](int width) { /* lay out at width */ });
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace kuv::settings::gtk {

using WidthCallback = std::function<void(int width)>;

GType slot_host_type();
bool is_slot_host(GtkWidget* widget);
// A floating new host. Slot hosts in rows, page sections and sub-pages
// follow their child's height; the panel's own container does not.
GtkWidget* new_slot_host(bool follow_child_height);
// Replaces the callback told each allocated width (the earlier one is released).
void set_width_callback(GtkWidget* host, WidthCallback callback);

} // namespace kuv::settings::gtk
