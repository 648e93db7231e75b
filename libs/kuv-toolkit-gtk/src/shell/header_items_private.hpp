// The items of a window's header bar: a leading and a trailing group, filled
// by the toolbar rebuild's structural steps and changed in place by its value
// changes.
#pragma once

#include <kuv/menu/toolbar.hpp>

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kuv::gtk::detail {

// Removes and inserts header items of the window that shows `view`; false
// when the view is not in a window with a header bar above its content.
bool pack_header_items(GtkWidget* view, std::vector<ToolbarOp> steps);

// Changes one shown item of the window that shows `view`; nothing for an
// unknown item or a change that does not fit its kind.
void change_header_item(GtkWidget* view, const ToolbarItemChange& change);

// The record kept for a shown item, with every change applied since it was
// inserted; none for an unknown item.
std::optional<ToolbarItemSpec> shown_header_item(GtkWidget* view, std::string_view id);

// How many windows have header items now.
std::size_t windows_with_header_items();

} // namespace kuv::gtk::detail
