// Property changes that carry an animation move the shown value to the new
// one over the frames of GTK's frame clock instead of jumping. Each widget
// keeps one record and one tick callback for all its running tracks; values
// come from the frame time, so dropped frames do not slow an animation.
#pragma once

#include <kuv/spec/animation.hpp>

#include <gtk/gtk.h>

#include <optional>

namespace kuv::gtk::animations {

// The animation the widget's property changes use from now on; none makes
// them immediate.
void set_widget_animation(GtkWidget* widget, std::optional<Animation> animation);
std::optional<Animation> widget_animation(GtkWidget* widget);

// Moves the widget's opacity to `target` with the animation when it has a
// delay or a duration and the widget is mapped; otherwise at once (a
// running opacity track ends). A new animation starts from the opacity
// shown now. Values are clamped to 0..1.
void animate_opacity(GtkWidget* widget, std::optional<Animation> animation, double target);

// Whether the widget's tick callback is installed.
bool is_ticking(GtkWidget* widget);

} // namespace kuv::gtk::animations
