// A node's accessibility record, and its role, on its widget.
#pragma once

#include <kuv/spec/accessibility.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// Gives the widget the record's role (a heading with its level). Pieces set
// roles as they are mounted, before assistive technology has read the
// widget; GTK keeps a role it has already reported.
void show_accessible_role(GtkWidget* widget, const Accessibility& record);

// Gives the widget the whole record: identifier, name, description, value,
// states and role.
void show_accessibility(GtkWidget* widget, const Accessibility& record);

} // namespace kuv::gtk
