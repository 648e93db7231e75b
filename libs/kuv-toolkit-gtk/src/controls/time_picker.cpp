// The time picker: linked hour, minute and optional second spin buttons.
// A user change becomes `Custom` "timepicker:value" with the time of day's
// text ("09:05", or "09:05:07" when the second is not 0).
#include "controls/controls.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/calendar.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <cmath>
#include <limits>

namespace kuv::gtk {
namespace {

// Floor for the measured size: a picker whose natural size comes out smaller is still laid out at
// 60 by 22.
constexpr Size least_time_picker_size{60, 22};

struct TimePickerRecord {
    GtkSpinButton* hour = nullptr;
    GtkSpinButton* minute = nullptr;
    UpdateFlag updating;
    GtkSpinButton* second = nullptr;  // only when seconds are shown
};

// Records are kept per thread, keyed by the outer box; the handlers and the update look them up
// there.
WidgetStore<TimePickerRecord>& time_pickers() {
    thread_local WidgetStore<TimePickerRecord> store;
    return store;
}

// The range is 0 to `last` inclusive, and GTK clamps a start value beyond it. Wrapping stays
// within one field: a minute stepped up from 59 goes to 0 and leaves the hour alone.
GtkSpinButton* new_time_spin(double last, std::uint8_t value) {
    GtkWidget* spin = gtk_spin_button_new_with_range(0, last, 1);
    gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(spin), TRUE);
    gtk_orientable_set_orientation(GTK_ORIENTABLE(spin), GTK_ORIENTATION_VERTICAL);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
    return GTK_SPIN_BUTTON(spin);
}

// Toward zero, NaN as 0, kept within the 64-bit range.
std::int64_t whole_value(GtkSpinButton* spin) {
    using Limits = std::numeric_limits<std::int64_t>;
    const double value = gtk_spin_button_get_value(spin);
    if (std::isnan(value)) return 0;
    // The bounds are tested before the cast because converting an out-of-range double is
    // undefined. The largest 64-bit integer rounds up to 2^63 as a double, so the upper test has
    // to be >=.
    if (value <= static_cast<double>(Limits::min())) return Limits::min();
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    return static_cast<std::int64_t>(value);
}

// Adds the fields up to seconds since midnight: 9, 5 and 7 give 32400 + 300 + 7 = 32707, shown as
// "09:05:07". Without a second field the second counts as 0, whatever the props held.
std::string shown_time(const TimePickerRecord& record) {
    const std::int64_t second = record.second ? whole_value(record.second) : 0;
    const std::int64_t seconds = whole_value(record.hour) * 3600 + whole_value(record.minute) * 60 + second;
    return time_of_day_utc(seconds).to_string();
}

void append_separator(GtkWidget* box) { gtk_box_append(GTK_BOX(box), gtk_label_new(":")); }

GtkWidget* create_time_picker(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<TimeProps>();
    if (!props) throw Panic("kuv renderer: props are not TimeProps");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(box, "linked");
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    TimePickerRecord record{new_time_spin(23, props->value.hour), new_time_spin(59, props->value.minute),
                            new_update_flag(), nullptr};
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(record.hour));
    append_separator(box);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(record.minute));
    if (props->show_seconds) {
        record.second = new_time_spin(59, props->value.second);
        append_separator(box);
        gtk_box_append(GTK_BOX(box), GTK_WIDGET(record.second));
    }
    // The second's slot is null when seconds are hidden, hence the check.
    for (GtkSpinButton* spin : {record.hour, record.minute, record.second}) {
        if (!spin) continue;
        // The box outlives its spin buttons' handlers; the record is read
        // at the time of the change.
        connect<void(GtkSpinButton*)>(spin, "value-changed", [box, node_key](GtkSpinButton*) {
            const auto current = time_pickers().get(box);
            // No record means the box is not registered, which also holds while it is being built;
            // a set flag means the program is writing the fields. Neither is a user change.
            if (!current || *current->updating) return;
            deliver_event(node_key, ev::Custom{"timepicker:value", shown_time(*current), 0});
        });
    }
    time_pickers().insert(box, std::move(record));
    return box;
}

void update_time_picker(GtkWidget* widget, const AnyValue& value) {
    const auto* time = value.get<TimeValue>();
    const auto record = time_pickers().get(widget);
    if (!time || !record) return;
    // Each setter may emit "value-changed" at once. Without the flag, going from 09:05 to 10:30
    // would report the mixed time 10:05 on the way.
    while_updating(record->updating, [&] {
        gtk_spin_button_set_value(record->hour, time->hour);
        gtk_spin_button_set_value(record->minute, time->minute);
        if (record->second) gtk_spin_button_set_value(record->second, time->second);
    });
}

Size measure_time_picker(GtkWidget* widget, Proposal) { return natural_size_at_least(widget, least_time_picker_size); }

} // namespace

RendererEntry time_picker_entry() {
    return {"kuv.piece.timepicker", &create_time_picker, &update_time_picker, &measure_time_picker};
}

} // namespace kuv::gtk
