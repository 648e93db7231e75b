// Property changes that carry an animation move the shown value to the new
// one over the frames of GTK's frame clock instead of jumping: a widget's
// opacity, the transform and the frame of a child of a fixed container,
// and a decorated surface's solid background colour. Each widget keeps one
// record and one tick callback for all its running tracks; values come from
// the frame time, so dropped frames do not slow an animation.
//
// A change animates only with an animation that has a delay or a duration,
// on a mapped widget; otherwise it applies at once and ends the property's
// running track. A new animation starts from the value shown now.
#pragma once

#include <kuv/core/tree_types.hpp>
#include <kuv/spec/animation.hpp>
#include <kuv/spec/container_props.hpp>
#include <kuv/spec/fill.hpp>
#include <kuv/spec/node_transform.hpp>

#include <gtk/gtk.h>

#include <optional>

namespace kuv::gtk::animations {

// Values are clamped to 0..1.
void animate_opacity(GtkWidget* widget, std::optional<Animation> animation, double target);
// For a child of a fixed container; sides at or below 0 mean the child's
// current size. Outside a fixed container nothing happens.
void animate_transform(GtkWidget* child, std::optional<Animation> animation, const NodeTransform& target,
                       double width, double height);
// Moves a child of a fixed container. The first placement of a child is
// never animated: there is nothing shown to start from.
void animate_frame(GtkWidget* child, std::optional<Animation> animation, Rect target);
// Only a change between two solid colours that differ animates; any other
// fill is set at once.
void animate_background(GtkWidget* widget, std::optional<Animation> animation, const Fill& target);
// A new decoration whose solid background moves from the one shown now.
void animate_surface_style(GtkWidget* widget, std::optional<Animation> animation, const ContainerProps& style);

// Whether the widget's tick callback is installed.
bool is_ticking(GtkWidget* widget);
// Whether a widget on screen still moves towards a new value. A widget that
// is not shown gets no frames, so its animation cannot end while it is hidden.
bool any_running_on_screen();

} // namespace kuv::gtk::animations
