// The date picker: a calendar, or a button showing the date in the locale's
// form whose popover holds the calendar. A day the user selects becomes
// `Custom` "datepicker:value" with the date's "YYYY-MM-DD" text; days the
// renderer selects do not.
#include "controls/calendar_accessible.hpp"
#include "controls/calendar_keyboard.hpp"
#include "controls/controls.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/date_picker_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>


namespace kuv::gtk {
namespace {

constexpr std::string_view date_picker_kind = "kuv.piece.datepicker";
constexpr Size least_date_picker_size{60, 22};

struct DatePickerRecord {
    GtkCalendar* calendar = nullptr;
    UpdateFlag updating;
    GtkMenuButton* button = nullptr;  // compact style only
};

WidgetStore<DatePickerRecord>& date_pickers() {
    thread_local WidgetStore<DatePickerRecord> store;
    return store;
}

GDateTime* local_midnight(const CalendarDate& date) {
    return g_date_time_new_local(date.year(), date.month(), date.day(), 0, 0, 0);
}

std::optional<CalendarDate> calendar_date(GtkCalendar* calendar) {
    GDateTime* shown = gtk_calendar_get_date(calendar);
    if (!shown) return std::nullopt;
    const auto date = CalendarDate::make(g_date_time_get_year(shown),
                                         static_cast<std::uint8_t>(g_date_time_get_month(shown)),
                                         static_cast<std::uint8_t>(g_date_time_get_day_of_month(shown)));
    g_date_time_unref(shown);
    return date;
}

// The date in the user's locale's short form, as the C library writes it.
std::string format_date_value(const CalendarDate& date) {
    GDateTime* midnight = local_midnight(date);
    if (!midnight) return {};
    gchar* text = g_date_time_format(midnight, "%x");
    g_date_time_unref(midnight);
    std::string shown = text ? text : "";
    g_free(text);
    return shown;
}

// A day chosen with the pointer or picked with Enter or Space ends the
// choice, as in a date chooser a person knows; the arrow keys only move the
// day, so the popover stays for them. The calendar takes the day after this gesture has seen the press, so
// a press on a new day waits for the calendar's news of it.
void close_on_day_chosen(GtkCalendar* calendar, GtkMenuButton* button) {
    auto day_pressed = std::make_shared<bool>(false);
    GtkGesture* click = gtk_gesture_click_new();
    connect<void(GtkGestureClick*, int, double, double)>(
        click, "pressed", [calendar, button, day_pressed](GtkGestureClick*, int, double x, double y) {
            GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(calendar), x, y, GTK_PICK_DEFAULT);
            *day_pressed = picked && is_day_cell(picked);
            const bool already_chosen = *day_pressed && (gtk_widget_get_state_flags(picked) & GTK_STATE_FLAG_SELECTED);
            if (already_chosen) gtk_menu_button_popdown(button);
        });
    gtk_widget_add_controller(GTK_WIDGET(calendar), GTK_EVENT_CONTROLLER(click));
    pick_day_with_enter(calendar, [button] { gtk_menu_button_popdown(button); });
    connect<void(GtkCalendar*)>(calendar, "day-selected", [button, day_pressed](GtkCalendar*) {
        if (!*day_pressed) return;
        *day_pressed = false;
        gtk_menu_button_popdown(button);
    });
    connect<void(GtkWidget*)>(GTK_WIDGET(gtk_menu_button_get_popover(button)), "show",
                              [day_pressed](GtkWidget*) { *day_pressed = false; });
}

void select_date(GtkCalendar* calendar, const UpdateFlag& updating, const CalendarDate& date) {
    GDateTime* midnight = local_midnight(date);
    if (!midnight) return;
    while_updating(updating, [&] { gtk_calendar_select_day(calendar, midnight); });
    g_date_time_unref(midnight);
}

GtkWidget* create_date_picker(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<DatePickerProps>();
    if (!props) throw Panic("kuv renderer: props are not DateProps");
    const UpdateFlag updating = new_update_flag();
    GtkWidget* calendar = gtk_calendar_new();
    select_date(GTK_CALENDAR(calendar), updating, props->value);
    start_keyboard_on_selected_day(GTK_CALENDAR(calendar));
    describe_calendar(GTK_CALENDAR(calendar));
    connect<void(GtkCalendar*)>(calendar, "day-selected", [updating, node_key](GtkCalendar* changed) {
        if (*updating) return;
        if (const auto date = calendar_date(changed))
            deliver_event(node_key, ev::Custom{"datepicker:value", date->to_string(), 0});
    });
    DatePickerRecord record{GTK_CALENDAR(calendar), updating, nullptr};
    GtkWidget* widget = calendar;
    if (props->style == DatePickerStyle::Calendar) pick_day_with_enter(GTK_CALENDAR(calendar), {});
    else {
        widget = gtk_menu_button_new();
        record.button = GTK_MENU_BUTTON(widget);
        gtk_menu_button_set_label(record.button, format_date_value(props->value).c_str());
        GtkWidget* popover = gtk_popover_new();
        gtk_popover_set_child(GTK_POPOVER(popover), calendar);
        gtk_menu_button_set_popover(record.button, popover);
        connect<void(GtkCalendar*)>(calendar, "day-selected", [button = record.button](GtkCalendar* changed) {
            if (const auto date = calendar_date(changed))
                gtk_menu_button_set_label(button, format_date_value(*date).c_str());
        });
        close_on_day_chosen(GTK_CALENDAR(calendar), record.button);
    }
    date_pickers().insert(widget, std::move(record));
    return widget;
}

void update_date_picker(GtkWidget* widget, const AnyValue& value) {
    const auto* date = value.get<CalendarDate>();
    const auto record = date_pickers().get(widget);
    if (!date || !record) return;
    if (calendar_date(record->calendar) != *date) select_date(record->calendar, record->updating, *date);
    if (record->button) gtk_menu_button_set_label(record->button, format_date_value(*date).c_str());
}

Size measure_date_picker(GtkWidget* widget, Proposal) { return natural_size_at_least(widget, least_date_picker_size); }

} // namespace

RendererEntry date_picker_entry() {
    return {date_picker_kind, &create_date_picker, &update_date_picker, &measure_date_picker};
}

} // namespace kuv::gtk
