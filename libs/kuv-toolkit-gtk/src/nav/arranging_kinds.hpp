// What the native tree asks of the arranging kinds: their widgets, where
// their children's widgets go, and their updates.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/piece_kind.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kuv::gtk::nav {

// The widget for a node of an arranging kind (navigation host, page and
// menu, cover, split, inspector and their panes); null for other kinds.
GtkWidget* create_arranging_widget(PieceKind kind, const AnyValue& props, std::uint64_t node_key);

bool is_arrangement(GtkWidget* widget);
// Places the child after `previous` (first when null) when the host is an
// arrangement; false when it is not one.
bool arrange_child(GtkWidget* host, GtkWidget* child, GtkWidget* previous);
// Takes the child out when the host is an arrangement; false when it is not.
bool release_child(GtkWidget* host, GtkWidget* child);
// The children an arrangement holds, in order; none for other widgets.
std::optional<std::vector<GtkWidget*>> arranged_children(GtkWidget* host);
// The outer widget of the arrangement that holds the widget, if one does:
// read before the widget's entries are released.
GtkWidget* arrangement_holding(GtkWidget* widget);
// The widget's node is destroyed: the arrangement that held it lets it go,
// and a cover is no longer kept shown.
void forget_widget(GtkWidget* widget, GtkWidget* arrangement);

// The arranging kinds' updates, shown when the widget is an arrangement
// that takes them; nothing for other widgets.
void show_nav_command(GtkWidget* widget, const NavCommand& command);
// A page's title changed: the host that placed the page shows the new one
// where it shows page titles.
void show_page_title(GtkWidget* page, const std::string& title);
void show_split_update(GtkWidget* widget, const SplitUpdate& update);
void show_inspector_update(GtkWidget* widget, const InspectorUpdate& update);
bool toggle_sidebar(GtkWidget* widget);

} // namespace kuv::gtk::nav
