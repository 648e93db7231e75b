// The sizes the built-in kinds ask for: fixed defaults where a kind has no
// size of its own worth asking GTK for, GTK's natural size with a floor
// where it has one, a label's text laid out by Pango.
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string_view>

namespace kuv::gtk {

// The size of a node of `kind` with this widget for the proposal; none for
// a kind without a rule of its own (its renderer's measure or its natural
// size decide).
std::optional<Size> kind_size(std::string_view kind, GtkWidget* widget, Proposal proposal);

// The widget's natural size as it asks to be, not at the size the last
// layout pass requested for it; its height for `for_width` (-1: for none).
Size natural_size_of(GtkWidget* widget, int for_width = -1);

// Runs `measure` on the widget as it asks to be: GTK reports no baseline
// for a widget requested taller than it needs, and a request is a floor of
// every size it reports.
template <class Measure>
void without_size_request(GtkWidget* widget, Measure&& measure) {
    int requested_width = -1, requested_height = -1;
    gtk_widget_get_size_request(widget, &requested_width, &requested_height);
    gtk_widget_set_size_request(widget, -1, -1);
    measure();
    gtk_widget_set_size_request(widget, requested_width, requested_height);
}

} // namespace kuv::gtk
