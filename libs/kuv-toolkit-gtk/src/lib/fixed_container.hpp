// `KuvFixed`: the absolute-position container of container nodes. Children
// sit where the layout puts them, with an optional transform about an
// anchor of their own box on top of their position. The container itself
// takes pointer hits only once something on it wants them (a gesture, a
// controller, a drag source or drop target, a cursor, focus), within its box
// grown by its hit slop; its children are picked by GTK as usual.
#pragma once

#include <kuv/core/tree_types.hpp>
#include <kuv/spec/node_transform.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk::fixed {

// What decides whether a point hits the container: how far outside its box
// a point still counts (leading and trailing follow the text direction),
// once it takes pointer input at all.
struct HitRecord {
    Insets slop;
    bool interactive = false;
};

GtkWidget* new_fixed();
bool is_fixed(GtkWidget* widget);

// The container's hit record; null for any other widget.
HitRecord* hit_record(GtkWidget* widget);

// Lets the widget receive pointer input: a `KuvFixed` becomes interactive,
// any other widget targetable.
void make_targetable(GtkWidget* widget);

// Whether (x, y) hits a box of that size with the record's slop; bounds
// inclusive.
bool hit_test(const HitRecord& record, double width, double height, bool rtl, double x, double y);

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
