// A scroll view moved smoothly: the viewport travels to its new origin over
// a few frames, easing out. A later move of the same view, smooth or not,
// takes over from wherever the view stands.
#pragma once

#include <kuv/core/event.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// Starts the glide; a view that is not on screen (no frames to glide over)
// goes there at once.
void glide_viewport(GtkScrolledWindow* scroll, ev::Point origin);
// Ends a glide in progress where the view stands.
void stop_glide(GtkScrolledWindow* scroll);
// Whether a view on screen still glides; a hidden view gets no frames.
bool any_glide_on_screen();

} // namespace kuv::gtk
