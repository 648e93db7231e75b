// Where the keyboard was before a menu took it. A menu of the bar holds the
// window's focus on its title or its rows while it is open; when it closes
// the focus goes back to the widget it came from, so the next key reaches
// that widget and its ring shows there.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

// The widget is a menu's: a title of the bar, or a row of a menu.
bool in_menu(GtkWidget* widget);

// The window keeps the last widget that had its focus outside a menu; a
// second call for the same window adds nothing.
void remember_focus_outside_menus(GtkWindow* window);

// Gives that widget the focus again, a text field with its caret and
// selection as they were; it, or none when it has left the window or is
// not shown.
GtkWidget* focus_before_menu(GtkWindow* window);

// When the bar's menus are all closed again and the focus stayed on the
// bar, it goes back where it was before the bar took it (F10, a click on a
// title). Stepping from one menu to the next with the arrows keeps it.
void give_focus_back_when_menus_close(GtkWindow* window, GtkWidget* bar);

} // namespace kuv::gtk::detail
