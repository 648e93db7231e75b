// The canvas node's widget ("KuvCanvas", a GtkDrawingArea): the last display
// list the framework sent is kept under the widget in the renderer's state
// and replayed at every draw, at the larger of the capture scale and the
// widget's scale factor (a factor below 2 counts as 1). It takes the pointer only as its hit record allows
// (input/pointer_targets.hpp).
#pragma once

#include "canvas_drawing.hpp"
#include "../input/pointer_targets.hpp"

#include <kuv/spec/display_list.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::vector {

// A new floating canvas showing `drawing`, focusable, taking key and text
// input for the node.
GtkWidget* new_canvas(const canvas::DisplayList& drawing, std::uint64_t node_key);
bool is_canvas(GtkWidget* widget);

// Replaces what the canvas shows and queues a redraw; false for any other
// widget.
bool show_drawing(GtkWidget* widget, canvas::DisplayList drawing);

// The display list the canvas shows; null for any other widget.
CanvasDrawing shown_drawing(GtkWidget* widget);

// The canvas's hit record; null for any other widget.
HitRecord* canvas_hit_record(GtkWidget* widget);

} // namespace kuv::gtk::vector
