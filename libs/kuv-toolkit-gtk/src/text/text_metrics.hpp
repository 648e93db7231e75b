// Measuring text and listing fonts with Pango, for layouts the framework
// makes itself (canvases, custom cells) that must agree with the labels.
#pragma once

#include <kuv/image/text_metrics.hpp>

#include <string_view>
#include <vector>

namespace kuv::gtk::text {

// The text as one paragraph in the style's font; an empty text still has
// the font's baseline and the cap height of "H".
TextMetrics measure_text(const TextStyle& style, std::string_view text);

// The families of the default font map in Pango's order, each with its
// faces.
std::vector<FontFamily> font_families();

} // namespace kuv::gtk::text
