// The standard list row: a leading icon, a title over a subtitle, a value
// and a check mark, each shown only when it has something to show.
#pragma once

#include <kuv/spec/list_props.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace kuv::gtk::lists {

// A new floating row box showing the props.
GtkWidget* new_list_item_row(const ListItemProps& props);

// Shows new props in a row box made by `new_list_item_row`.
void show_list_item(GtkWidget* row, const ListItemProps& props);

// What a row box shows, read from its parts: its visible texts in order,
// joined as its accessible label joins them, and whether its check mark shows.
struct ShownListItem {
    std::string text;
    bool checked = false;
};

// None for a widget that is no row box of `new_list_item_row`.
std::optional<ShownListItem> shown_list_item(GtkWidget* row);

// Shows every live row again from its props, so icons drawn in the
// appearance's colour follow a switch between light and dark.
void refresh_list_item_rows();

} // namespace kuv::gtk::lists
