// Whether a window has painted since a capture asked for it, so that a
// picture shows what the interface looked like after the request arrived.
#pragma once

#include <kuv/image/readout.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk::draw {

// The first ask for a capture number waits for the widget's next paint
// (and asks for a redraw); later asks answer Ready once it painted. A
// widget that is not realized yet has no paint to wait for: Pending, and
// the next ask tries again.
PaintCheckpoint paint_checkpoint(GtkWidget* widget, std::uint64_t capture);

// How many frames the widget's window has painted, wrapping at 2^32; none
// before the window is realized.
std::optional<std::uint32_t> painted_frames(GtkWidget* widget);

} // namespace kuv::gtk::draw
