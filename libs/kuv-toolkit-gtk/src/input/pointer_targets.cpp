/*
 * Decides whether a point hits a widget and keeps the settings for that. Canvases and fixed
 * containers hold them in a HitRecord, which these functions change; other widgets only have GTK's
 * own target flag set.
 */
#include "pointer_targets.hpp"

#include "../canvas/canvas_widget.hpp"
#include "../lib/fixed_container.hpp"

#include <kuv/toolkit-gtk/keyboard.hpp>

namespace kuv::gtk {

HitRecord* hit_record_of(GtkWidget* widget) {
    if (HitRecord* record = vector::canvas_hit_record(widget)) return record;
    return fixed::fixed_hit_record(widget);
}

bool hit_test(GtkWidget* widget, const HitRecord& record, double x, double y) {
    const bool wanted = record.interactive || (record.node && key_receiver(*record.node) != KeyReceiver::None);
    if (!wanted) return false;
    const bool rtl = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL;
    // With leading 10, trailing 4 and a width of 100, x hits from -10 to 104 in left-to-right text
    // and from -4 to 110 in right-to-left.
    const double left = rtl ? record.trailing : record.leading;
    const double right = rtl ? record.leading : record.trailing;
    const double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    return -left <= x && x <= width + right && -record.top <= y && y <= height + record.bottom;
}

void make_targetable(GtkWidget* widget) {
    if (HitRecord* record = hit_record_of(widget)) record->interactive = true;
    else gtk_widget_set_can_target(widget, TRUE);
}

bool set_hit_slop(GtkWidget* widget, double top, double leading, double bottom, double trailing) {
    HitRecord* record = hit_record_of(widget);
    if (!record) return false;
    record->top = top;
    record->leading = leading;
    record->bottom = bottom;
    record->trailing = trailing;
    return true;
}

} // namespace kuv::gtk
