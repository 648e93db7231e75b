/*
 * Keeps a calendar's accessible names and states in step with what its widgets show. It finds the
 * header's buttons and the day labels by walking the calendar's children, and reads focus and
 * selection from the labels' state flags. One pass describes the calendar at once; after that, a
 * changed flag on a day updates that day and, if the day is focused or selected, the calendar's
 * name, while each mapping repeats the whole pass. Nothing is stored between calls, so every
 * answer comes from the widgets as they are at that moment.
 */
#include "calendar_accessible.hpp"

#include "calendar_keyboard.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/localization/functions.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kuv::gtk {
namespace {

// The arrow buttons in the order of the calendar's header.
constexpr std::array<const char*, 4> arrow_names{"kuv_calendar_previous_month", "kuv_calendar_next_month",
                                                 "kuv_calendar_previous_year", "kuv_calendar_next_year"};

// A day of the month before or after the shown one, greyed in the grid.
constexpr const char* other_month_class = "other-month";
constexpr unsigned last_day_of_a_first_week = 7;

// Looks at direct children only and returns the first match, or null.
GtkWidget* child_by_css_name(GtkWidget* parent, const char* css_name) {
    for (GtkWidget* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child))
        if (g_strcmp0(gtk_widget_get_css_name(child), css_name) == 0) return child;
    return nullptr;
}

// Direct children in sibling order, which `name_arrows` relies on to pair buttons with names.
// Instances of derived types match too.
std::vector<GtkWidget*> children_of_type(GtkWidget* parent, GType type) {
    std::vector<GtkWidget*> found;
    for (GtkWidget* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child))
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, type)) found.push_back(child);
    return found;
}

// The grids can hold labels that show no day; `is_day_cell` leaves those out.
std::vector<GtkWidget*> day_cells(GtkCalendar* calendar) {
    std::vector<GtkWidget*> days;
    for (GtkWidget* grid : children_of_type(GTK_WIDGET(calendar), GTK_TYPE_GRID))
        for (GtkWidget* cell : children_of_type(grid, GTK_TYPE_LABEL))
            if (is_day_cell(cell)) days.push_back(cell);
    return days;
}

// The date a day cell shows: the shown month's, or its neighbour's for a
// greyed day (one late in the month before, early in the month after).
std::optional<localization::CalendarDate> date_of_cell(GtkCalendar* calendar, GtkWidget* cell) {
    const int day = std::atoi(gtk_label_get_text(GTK_LABEL(cell)));
    GDateTime* shown = gtk_calendar_get_date(calendar);
    if (!shown || day <= 0) return std::nullopt;
    int month_offset = 0;
    if (gtk_widget_has_css_class(cell, other_month_class))
        month_offset = static_cast<unsigned>(day) > last_day_of_a_first_week ? -1 : 1;
    GDateTime* first = g_date_time_new_local(g_date_time_get_year(shown), g_date_time_get_month(shown), 1, 0, 0, 0);
    g_date_time_unref(shown);
    if (!first) return std::nullopt;
    // Year and month are both read from the shifted date, so the year turns with it: December 2024
    // with an offset of 1 gives January 2025.
    GDateTime* month = g_date_time_add_months(first, month_offset);
    g_date_time_unref(first);
    if (!month) return std::nullopt;
    const localization::CalendarDate date{g_date_time_get_year(month), static_cast<std::uint8_t>(g_date_time_get_month(month)),
                                          static_cast<std::uint8_t>(day)};
    g_date_time_unref(month);
    return date;
}

void name_calendar_after(GtkCalendar* calendar, GtkWidget* cell) {
    const auto date = date_of_cell(calendar, cell);
    // Without a date the calendar keeps the name it has.
    if (!date) return;
    set_accessible_name(GTK_WIDGET(calendar),
                        localization::format_date(*date, localization::DateTimeStyle::Long,
                                                  localization::locale_signal().get_untracked()));
}

// The cell the keyboard is on, else the chosen one.
GtkWidget* named_cell(GtkCalendar* calendar) {
    GtkWidget* chosen = nullptr;
    for (GtkWidget* cell : day_cells(calendar)) {
        const GtkStateFlags flags = gtk_widget_get_state_flags(cell);
        // The focused cell wins wherever it stands in the grid: with the 5th chosen and the
        // keyboard on the 12th, the 5th is only remembered and the 12th is returned.
        if ((flags & GTK_STATE_FLAG_FOCUSED) != 0) return cell;
        if ((flags & GTK_STATE_FLAG_SELECTED) != 0) chosen = cell;
    }
    return chosen;
}

void follow_cell(GtkCalendar* calendar, GtkWidget* cell) {
    const GtkStateFlags flags = gtk_widget_get_state_flags(cell);
    // The selected state is written for set and cleared flags alike, so a day that loses the
    // choice stops reporting it. The -1 ends the argument list.
    gtk_accessible_update_state(GTK_ACCESSIBLE(cell), GTK_ACCESSIBLE_STATE_SELECTED,
                                (flags & GTK_STATE_FLAG_SELECTED) != 0, -1);
    // A cell with neither flag cannot give the calendar its name. When the keyboard moves from the
    // 5th to the 6th, the 6th's change does the renaming.
    if ((flags & (GTK_STATE_FLAG_FOCUSED | GTK_STATE_FLAG_SELECTED)) == 0) return;
    // The whole grid is asked again because the changed cell may be the chosen day while the
    // keyboard is on another.
    if (GtkWidget* named = named_cell(calendar)) name_calendar_after(calendar, named);
}

void follow_day_states(GtkCalendar* calendar) {
    for (GtkWidget* cell : day_cells(calendar)) follow_cell(calendar, cell);
}

// In the texts of the language shown when the calendar is.
void name_arrows(GtkCalendar* calendar) {
    GtkWidget* header = child_by_css_name(GTK_WIDGET(calendar), "header");
    const auto arrows = header ? children_of_type(header, GTK_TYPE_BUTTON) : std::vector<GtkWidget*>();
    // Both bounds are checked, so a header with fewer or more buttons than names is still handled;
    // without a header nothing is named.
    for (std::size_t index = 0; index < arrows.size() && index < arrow_names.size(); ++index)
        set_accessible_name(arrows[index], localization::localize(arrow_names[index]));
}

} // namespace

// Call it once for a calendar whose day cells exist: a second call would connect the handlers
// again, and cells added later would not be followed.
void describe_calendar(GtkCalendar* calendar) {
    name_arrows(calendar);
    follow_day_states(calendar);
    // The calendar sets its days' states as the keyboard moves or a day is chosen.
    for (GtkWidget* cell : day_cells(calendar)) {
        connect<void(GtkWidget*, GtkStateFlags)>(cell, "state-flags-changed", [calendar](GtkWidget* changed, GtkStateFlags) {
            follow_cell(calendar, changed);
        });
    }
    // Mapping renews the arrow names and the date in the current language; a change of language
    // while the calendar stays mapped shows at the next mapping.
    connect<void(GtkWidget*)>(GTK_WIDGET(calendar), "map", [](GtkWidget* shown) {
        name_arrows(GTK_CALENDAR(shown));
        follow_day_states(GTK_CALENDAR(shown));
    });
}

} // namespace kuv::gtk
