// What a canvas paints, kept under its widget: shared, so the draw handler
// takes it for the paint without copying the drawing.
#pragma once

#include <memory>

namespace kuv::canvas {
struct DisplayList;
}

namespace kuv::gtk::vector {

using CanvasDrawing = std::shared_ptr<const canvas::DisplayList>;

} // namespace kuv::gtk::vector
