// Whether a window has painted since a capture asked for it, so that a
// picture shows what the interface looked like after the request arrived.
#pragma once

#include <kuv/image/readout.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <string>

namespace kuv::gtk::draw {

// The first ask for a capture number waits for the window's next paint
// (and asks for a redraw); later asks answer Ready once it painted.
// "no window to capture" when the window has no frame clock (not shown).
std::expected<PaintCheckpoint, std::string> paint_checkpoint(GtkWidget* window, std::uint64_t capture);

} // namespace kuv::gtk::draw
