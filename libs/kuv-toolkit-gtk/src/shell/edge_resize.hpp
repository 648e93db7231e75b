// Resizing a window without decorations from a band of 6 pixels along its
// edges: the matching resize cursor while the pointer is over the band, an
// interactive resize when the primary button is pressed there.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace kuv::gtk {

// The edge (or corner) under a point of a window of that size, none inside.
std::optional<GdkSurfaceEdge> resize_edge_at(double x, double y, double width, double height);

void attach_edge_resize(GtkWindow* window);

} // namespace kuv::gtk
