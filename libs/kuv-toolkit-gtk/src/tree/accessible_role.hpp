// The role of a node's accessibility record on its widget.
#pragma once

#include <kuv/spec/accessibility.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// Gives the widget the record's role (a heading with its level). GTK fixes
// a widget's role once assistive technology has seen it, so a role that
// comes after that is left out rather than fought over.
void show_accessible_role(GtkWidget* widget, const Accessibility& record);

} // namespace kuv::gtk
