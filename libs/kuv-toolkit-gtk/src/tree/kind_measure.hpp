// The sizes the built-in kinds ask for: fixed defaults where a kind has no
// size of its own worth asking GTK for, GTK's natural size with a floor
// where it has one.
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string_view>

namespace kuv::gtk {

// The size of a node of `kind` with this widget for the proposal; none for
// a kind without a rule of its own (the registry's or the generic rule).
std::optional<Size> kind_size(std::string_view kind, GtkWidget* widget, Proposal proposal);

// Runs `measure` on the widget as it asks to be, not at the size the last
// layout pass requested for it: GTK reports no baseline for a widget
// requested taller than it needs, and a request is a floor of every size.
template <class Measure>
void without_size_request(GtkWidget* widget, Measure&& measure) {
    int requested_width = -1, requested_height = -1;
    gtk_widget_get_size_request(widget, &requested_width, &requested_height);
    gtk_widget_set_size_request(widget, -1, -1);
    measure();
    gtk_widget_set_size_request(widget, requested_width, requested_height);
}

} // namespace kuv::gtk
