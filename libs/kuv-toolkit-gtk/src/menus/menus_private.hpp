// Menus behind the native tree's menu operations: context menus, button
// menus and the application's menu bar. Widget-keyed records go when their
// widget is finalised.
#pragma once

#include <kuv/menu/menu_tree.hpp>

#include <gtk/gtk.h>

#include <memory>

namespace kuv::gtk::detail {

// Unparents the child when the parent is destroyed, so no popover outlives
// the widget it points at.
void unparent_on_destroy(GtkWidget* parent, GtkWidget* child);

// The widget is in a window and shown there: only then can a popover
// point at it.
bool shows_in_window(GtkWidget* widget);

// GTK 4.8's popover menu wraps the arrow keys round to its first item by
// focusing anew; in a menu of one item that finds the item already focused
// and takes the page's scroller instead, an unnamed pane a screen reader
// lands on. Under `root` no menu page's scroller takes the focus: Down on
// the only item stays there.
void keep_focus_among_menu_items(GtkWidget* root);

// A popover menu of the entries parented to the widget, its actions in a
// group inserted on the widget, without an arrow; it goes with the widget.
GtkWidget* attached_popover_menu(GtkWidget* widget, const MenuModel& entries);

// The keyboard's way to a context menu: the Menu key, or Shift+F10.
bool is_menu_key(guint keyval, GdkModifierType state);

// Opens the context menu of the widget, or else of the first of its shown
// descendants that has one, as the Menu key would there; false when none has.
// A list row has the keyboard while the menu belongs to its content.
bool show_context_menu_within(GtkWidget* widget);

// A fixed menu shown on a secondary click, a long press or the Menu key
// (Shift+F10) while the widget or a child has the focus; an empty model
// removes the menu and adds no gestures.
void set_context_menu(GtkWidget* widget, const MenuModel& entries);
// A menu built when it is asked for, at the press position. The gestures are
// added once per widget.
void set_context_menu_builder(GtkWidget* widget, std::shared_ptr<const MenuBuilder> builder);
// The menu a button pops up below itself when clicked; other widgets keep none.
void set_button_menu(GtkWidget* widget, std::shared_ptr<const MenuBuilder> builder);

// Builds the menu bar of the window that shows `root`, its actions,
// accelerators and the application's "preferences" action. Does nothing
// without a window that belongs to an application.
void install_app_menu(GtkWidget* root, MenuModel published);

} // namespace kuv::gtk::detail
