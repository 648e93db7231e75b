// The role of a node's accessibility record on its widget.
#pragma once

#include <kuv/spec/accessibility.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// Gives the widget the record's role (a heading with its level). Pieces set
// roles as they are mounted, before assistive technology has read the
// widget; GTK keeps a role it has already reported.
void show_accessible_role(GtkWidget* widget, const Accessibility& record);

} // namespace kuv::gtk
