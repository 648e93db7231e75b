// The native widget of one header-bar toolbar item.
#pragma once

#include <kuv/menu/toolbar.hpp>

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace kuv::gtk::detail {

// Set while the toolbar changes item values itself, so the items' handlers
// do not report the program's own changes back.
using UpdateGuard = std::shared_ptr<bool>;

// Names the item for assistive technologies; an icon-only button has no
// visible text a screen reader could read.
void set_item_accessible_label(GtkWidget* widget, const std::string& title);

// A new floating widget for the item.
GtkWidget* build_toolbar_item(const ToolbarItemSpec& item, const UpdateGuard& guard);

} // namespace kuv::gtk::detail
