// Frame ticks through GTK's frame clock: the framework's frame scheduler
// (kuv/frame) ticks at a window widget's next frame, and per-widget frame
// callbacks run at every frame of their widget until their handle goes.
//
//   kuv::gtk::install_frame_scheduler();  // once, after the tree is installed
#pragma once

#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// Installs the scheduler that finds a window's widget through the installed
// tree; a window without a widget never ticks.
void install_frame_scheduler();

// Runs the callback with the frame clock's time in seconds at every frame of
// the widget until the handle is dropped or the widget is finalised.
FrameCallbackHandle add_widget_frame_callback(GtkWidget* widget, FrameCallback callback);

} // namespace kuv::gtk
