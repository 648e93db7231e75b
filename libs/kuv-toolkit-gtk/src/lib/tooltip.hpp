// Setting a widget's tooltip makes GTK ask the display server where the
// pointer is, a round trip each time; a tooltip that stays the same is
// therefore left alone. GTK makes the tooltip the widget's accessible
// description as it stands; a screen reader gets it without the isolation
// marks of its placeables.
#pragma once

#include <kuv/spec/accessibility.hpp>

#include <gtk/gtk.h>

#include <string>

namespace kuv::gtk::detail {

// Shows `text` as the widget's tooltip; null removes it.
inline void show_tooltip(GtkWidget* widget, const char* text) {
    if (g_strcmp0(gtk_widget_get_tooltip_text(widget), text) == 0) return;
    gtk_widget_set_tooltip_text(widget, text);
    if (!text) return;
    const std::string spoken = spoken_text(text);
    if (spoken != text)
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, spoken.c_str(), -1);
}

} // namespace kuv::gtk::detail
