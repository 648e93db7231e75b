// Which widgets take pointer input. A plain widget does once it is made a
// target; the renderer's own canvases and fixed containers test hits
// themselves: only while something on them wants the pointer, within their
// box widened by their hit slop (leading and trailing follow the text
// direction).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk {

struct HitRecord {
    // How far outside the box a point still hits, per side.
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    // The node whose key input also makes the widget a target.
    std::optional<std::uint64_t> node;
    // Set once a pointer interaction (gesture, drag source, drop target,
    // context menu) is attached.
    bool interactive = false;
};

// The record of a widget that tests hits itself; null for other widgets.
HitRecord* hit_record_of(GtkWidget* widget);

// Whether the point, in the widget's coordinates, hits it: never while the
// record is not interactive and its node takes no keys; otherwise inside the
// allocated box widened by the slop, edges included.
bool hit_test(GtkWidget* widget, const HitRecord& record, double x, double y);

// The widget takes pointer input from now on.
void make_targetable(GtkWidget* widget);

// The slop of a widget that tests hits itself; false for other widgets.
bool set_hit_slop(GtkWidget* widget, double top, double leading, double bottom, double trailing);

} // namespace kuv::gtk
