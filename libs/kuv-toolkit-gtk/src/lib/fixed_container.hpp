// `KuvFixed`: the absolute-position container of container nodes. Children
// sit where the layout puts them, with an optional transform about an
// anchor of their own box on top of their position. The container itself
// takes pointer hits only once something on it wants them (a gesture, a
// controller, a drag source or drop target, a cursor, focus), within its box
// grown by its hit slop; its children are picked by GTK as usual.
#pragma once

#include "../input/pointer_targets.hpp"

#include <kuv/core/tree_types.hpp>
#include <kuv/spec/node_transform.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk::fixed {

GtkWidget* new_fixed();
bool is_fixed(GtkWidget* widget);

// The container's hit record (the pointer targets' own); null for any other
// widget.
HitRecord* fixed_hit_record(GtkWidget* widget);

// Places a child of a fixed container at the frame's position and size,
// keeping its transform on top of the new position.
void fixed_move(GtkWidget* fixed, GtkWidget* child, Rect frame);

// Turns and scales the child about its anchor and moves it by the
// translation, from its recorded position. Sides at or below 0 mean the
// child's current size.
void set_child_transform(GtkWidget* fixed, GtkWidget* child, const NodeTransform& transform, double width,
                         double height);

// The transform set on the child last, the identity when none.
NodeTransform child_transform(GtkWidget* child);
// The position the child was placed at last; none before its first move.
std::optional<graphene_point_t> child_position(GtkWidget* child);

} // namespace kuv::gtk::fixed
