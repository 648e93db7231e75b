// Menus of the framework shown by GTK: a `MenuModel` becomes a GIO menu
// whose rows activate actions of an action group inserted as "kuvmenu";
// choosing a row delivers `Action` with the row's action id to no node, and
// the framework runs the handler registered under that id. Rows without an
// action id that stand for a standard command use GTK's own action for it
// ("clipboard.cut", "app.quit", ...) or are left out.
//
//   auto group = kuv::gtk::GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
//   auto menu = kuv::gtk::build_menu_model(model, group.get());
//   gtk_widget_insert_action_group(button, "kuvmenu", G_ACTION_GROUP(group.get()));
//   gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu.get()));
#pragma once

#include <kuv/menu/menu.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::gtk {

inline constexpr const char* kMenuActionPrefix = "kuvmenu";

// "a{id}": the action of a row in the "kuvmenu" group.
std::string menu_action_name(std::uint64_t action);

// The English label GTK shows for a role when the row has no title.
std::string_view role_default_title(MenuRole role);
// GTK's own action for a role, none when the role has no GTK action.
std::optional<std::string_view> role_gtk_action(MenuRole role);

// A new menu; one action per row with an action id is added to the group.
// Check rows get a boolean state that activation does not change: the
// framework rebuilds the menu with the new state.
GObjectPtr<GMenu> build_menu_model(const MenuModel& entries, GSimpleActionGroup* group);

// GTK's accelerator text for a shortcut ("<Primary><Shift>s", "plus").
std::string accel_text(const Shortcut& shortcut);

// Registers the accelerator of every row with a shortcut and an action id
// with the application, through submenus.
void register_menu_accels(GtkApplication* application, const MenuModel& entries);

// A popover menu parented to the widget, without arrow, with its own
// "kuvmenu" group on the widget; it unparents itself on the idle after it
// closed.
GtkWidget* popover_menu_for(GtkWidget* widget, const MenuModel& entries);

// Pops the menu up pointing at a rectangle of the widget.
void popup_menu(GtkWidget* popover, double x, double y, double width, double height);

} // namespace kuv::gtk
