// Setting a widget's tooltip makes GTK ask the display server where the
// pointer is, a round trip each time; a tooltip that stays the same is
// therefore left alone.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

// Shows `text` as the widget's tooltip; null removes it.
inline void show_tooltip(GtkWidget* widget, const char* text) {
    if (g_strcmp0(gtk_widget_get_tooltip_text(widget), text) != 0) gtk_widget_set_tooltip_text(widget, text);
}

} // namespace kuv::gtk::detail
