// Replay of a display list (records of nine numbers and a table of texts,
// as kuv/spec/display_list.hpp writes them) onto a cairo context: shapes,
// paths, text, images, clips, transforms, gradients (conic ones too),
// dashes, blend modes, blurred drop shadows and instanced shapes. Canvases
// draw through it, and so do image rendering and PDF export.
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kuv::gtk::vector {

// The decoded image behind an image command's handle, or null.
using ImageLookup = std::function<GdkPixbuf*(std::uint64_t handle)>;

// Replays the list. `device_scale` is the pixels per unit of the context's
// device space, the resolution of shadow masks. Unknown opcodes, texts
// that do not parse and images without a decoded entry draw nothing; a
// trailing partial record is ignored. Saves the drawing leaves open are
// restored, so the context's state comes back as it was given.
void draw(cairo_t* cr, std::span<const double> words, std::span<const std::string> texts, double device_scale,
          const ImageLookup& images = {});

} // namespace kuv::gtk::vector
