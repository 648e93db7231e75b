// Windows opened beside the main one (the settings, About and sub-page
// windows): their parent, the events they report, and finding the window
// a window root node's widget sits in.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

namespace kuv::gtk::detail {

// The window a dialog-like window stands over: an active window of the
// application, else the last active one still shown, else the last shown of
// the program's windows (in the order they were opened), else the main
// window; null when there is none.
GtkWindow* dialog_parent(std::span<GtkWindow* const> opened);

// Reports the window's close request and its activation to the node key,
// and checks whether the application is still the one the user is in; the
// close itself goes ahead.
void watch_secondary_window(GtkWindow* window, std::uint64_t node_key);

// The window other than the main window that the widget sits in; null for
// the main window's widgets and widgets in no window.
GtkWindow* secondary_window_of(GtkWidget* widget);

} // namespace kuv::gtk::detail
