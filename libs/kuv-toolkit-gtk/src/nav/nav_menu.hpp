// The navigation menu ("kuv.nav_menu"): a sidebar list of rows with icons,
// badges, section headers and context menus, whose selection goes to its
// node and whose rows, with a move guard, can be dragged to another place.
#pragma once

#include <kuv/image/readout.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kuv::gtk::nav {

// The scrolled window holding the menu's list box.
GtkWidget* create_nav_menu(const NavMenuProps& props, std::uint64_t node_key);
// Nothing for a widget that is no navigation menu.
void update_nav_menu(GtkWidget* menu, const NavMenuUpdate& update);
void update_nav_menu(GtkWidget* menu, const NavMenuToggled& toggled);
// Draws the icons of every menu's rows again, in the colours of the
// appearance now in use.
void refresh_nav_menus();
// The rows the menu's list box shows and the one selected, as a readout
// reads them; none for other widgets.
std::optional<ShownChoice> shown_menu_rows(GtkWidget* menu);
// Whether the menu shows itself open; none for other widgets and for a
// menu never told an open state.
std::optional<bool> shown_menu_open(GtkWidget* menu);
// How many items the menu holds, from its record; none for other widgets.
std::optional<std::size_t> nav_menu_item_count(GtkWidget* menu);
// The menu's list box; null for other widgets.
GtkListBox* nav_menu_list(GtkWidget* menu);

} // namespace kuv::gtk::nav
