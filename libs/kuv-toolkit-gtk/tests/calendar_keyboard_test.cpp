// The date picker's calendar takes the keyboard on its selected day, driven
// by real keys: opened from its button, after the user moved the keyboard
// elsewhere, and in a calendar shown inline; each move of the arrows names
// the calendar after the day it reached, for a screen reader to say. A day
// clicked in the popover, or picked with Enter or Space, ends the choice;
// the month arrows do not.
#include "controls_fixture.hpp"

#include <kuv/spec/date_picker_props.hpp>

#include <string>

#include "x11_clicks.hpp"

namespace {

using kuv::gtk::testing::Controls;
using kuv::gtk::testing::collect_of_type;
using kuv::gtk::testing::run_until;

class CalendarKeyboard : public Controls {
protected:
    GtkCalendar* calendar_of(GtkWidget* picker) {
        GtkWidget* calendar = GTK_IS_MENU_BUTTON(picker)
                                  ? gtk_popover_get_child(gtk_menu_button_get_popover(GTK_MENU_BUTTON(picker)))
                                  : picker;
        return GTK_CALENDAR(calendar);
    }
    // The day whose cell the keyboard is on, as the calendar draws it.
    static std::string keyboard_day(GtkCalendar* calendar) {
        std::vector<GtkWidget*> labels;
        collect_of_type(GTK_WIDGET(calendar), GTK_TYPE_LABEL, labels);
        for (GtkWidget* label : labels) {
            if (gtk_widget_has_css_class(label, "day-number") &&
                (gtk_widget_get_state_flags(label) & GTK_STATE_FLAG_FOCUSED) != 0)
                return gtk_label_get_text(GTK_LABEL(label));
        }
        return "none";
    }
    // Whether assistive technology reads the calendar by that name: the
    // calendar keeps the focus while the arrows move among its days, so its
    // name is what a screen reader says of each move.
    static bool named(GtkCalendar* calendar, const char* name) {
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(calendar), GTK_ACCESSIBLE_PROPERTY_LABEL, name);
        const bool same = mismatch == nullptr;
        g_free(mismatch);
        return same;
    }
    static GtkWidget* day_cell(GtkCalendar* calendar, const std::string& day) {
        return kuv::gtk::testing::find_widget(GTK_WIDGET(calendar), [&](GtkWidget* widget) {
            return GTK_IS_LABEL(widget) && gtk_widget_has_css_class(widget, "day-number") &&
                   !gtk_widget_has_css_class(widget, "other-month") && gtk_label_get_text(GTK_LABEL(widget)) == day;
        });
    }
    static std::string shown_date(GtkCalendar* calendar) {
        GDateTime* shown = gtk_calendar_get_date(calendar);
        gchar* text = g_date_time_format(shown, "%F");
        std::string date = text;
        g_free(text);
        g_date_time_unref(shown);
        return date;
    }
    kuv::NodeId picker_on_the_13th(kuv::DatePickerStyle style) {
        return node("kuv.piece.datepicker", kuv::DatePickerProps{std::nullopt, std::nullopt,
                                                                 *kuv::CalendarDate::make(2024, 3, 13), style});
    }
    // Shows the picker and gives its calendar the keyboard: opened from its
    // button, or the inline calendar focused.
    void focus_calendar(GtkWidget* picker) {
        if (window == nullptr) show();
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(picker); }));
        if (GTK_IS_MENU_BUTTON(picker)) gtk_menu_button_popup(GTK_MENU_BUTTON(picker));
        else gtk_widget_grab_focus(GTK_WIDGET(calendar_of(picker)));
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(GTK_WIDGET(calendar_of(picker))); }));
    }
    // Keys reach the window once the X server gives it the focus.
    void press(GtkWidget* any, const std::string& key) {
        const kuv::gtk::testing::X11Input input;
        const auto at = kuv::gtk::testing::surface_point(gtk_widget_get_ancestor(any, GTK_TYPE_WINDOW));
        input.focus(at.window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
        input.press_keys({key});
    }
};

TEST_F(CalendarKeyboard, TheKeyboardStartsOnTheSelectedDayAndTheArrowsMoveFromIt) {
    struct Case {
        const char* name;
        kuv::DatePickerStyle style;
    };
    for (const Case& style : {Case{"popover", kuv::DatePickerStyle::Button}, Case{"inline", kuv::DatePickerStyle::Calendar}}) {
        SCOPED_TRACE(style.name);
        GtkWidget* picker = widget_of(picker_on_the_13th(style.style));
        GtkCalendar* calendar = calendar_of(picker);
        ASSERT_NO_FATAL_FAILURE(focus_calendar(picker));
        EXPECT_EQ(keyboard_day(calendar), "13");
        EXPECT_TRUE(named(calendar, "March 13, 2024"));

        press(picker, "Right");
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "14"; })) << keyboard_day(calendar);
        EXPECT_TRUE(run_until([&] { return named(calendar, "March 14, 2024"); })) << "the move is told";
        press(picker, "Down");
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "21"; })) << keyboard_day(calendar);
        EXPECT_TRUE(run_until([&] { return named(calendar, "March 21, 2024"); })) << "the move is told";

        // The keyboard left on another day comes back to the selected one
        // the next time the calendar takes it.
        if (GTK_IS_MENU_BUTTON(picker)) {
            gtk_menu_button_popdown(GTK_MENU_BUTTON(picker));
            ASSERT_TRUE(run_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(calendar)); }));
            gtk_menu_button_popup(GTK_MENU_BUTTON(picker));
        } else {
            gtk_window_set_focus(GTK_WINDOW(window), nullptr);
            gtk_widget_grab_focus(GTK_WIDGET(calendar));
        }
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(GTK_WIDGET(calendar)); }));
        EXPECT_EQ(keyboard_day(calendar), "13");
        if (GTK_IS_MENU_BUTTON(picker)) gtk_menu_button_popdown(GTK_MENU_BUTTON(picker));
    }
}

TEST_F(CalendarKeyboard, ADayClickedInThePopoverClosesItAndTheMonthArrowsKeepItOpen) {
    kuv::gtk::testing::EventRecorder recorder;
    const kuv::NodeId node_id = picker_on_the_13th(kuv::DatePickerStyle::Button);
    GtkWidget* picker = widget_of(node_id);
    GtkCalendar* calendar = calendar_of(picker);
    GtkWidget* popover = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(picker)));
    show();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(picker); }));

    gtk_menu_button_popup(GTK_MENU_BUTTON(picker));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(calendar)); }));
    GtkWidget* arrow = kuv::gtk::testing::find_widget(GTK_WIDGET(calendar),
                                                      [](GtkWidget* widget) { return GTK_IS_BUTTON(widget); });
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(arrow) > 0 && gtk_widget_get_mapped(arrow); }));
    kuv::gtk::testing::click_widget(arrow);
    ASSERT_TRUE(run_until([&] { return shown_date(calendar) != "2024-03-13"; })) << "the arrow was not taken";
    EXPECT_TRUE(gtk_widget_get_visible(popover));

    gtk_menu_button_popup(GTK_MENU_BUTTON(picker));
    GtkWidget* day = day_cell(calendar, "19");
    ASSERT_NE(day, nullptr);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(day) > 0 && gtk_widget_get_mapped(day); }));
    recorder.events.clear();
    kuv::gtk::testing::click_widget(day);
    ASSERT_TRUE(run_until([&] { return !gtk_widget_get_visible(popover); }));
    const std::string chosen = shown_date(calendar);
    EXPECT_TRUE(chosen.ends_with("-19")) << chosen;
    EXPECT_EQ(recorder.events, (std::vector<std::pair<std::uint64_t, kuv::Event>>{
                                   {node_id.packed(), kuv::ev::Custom{"datepicker:value", chosen, 0}}}));
}

TEST_F(CalendarKeyboard, EnterAndSpacePickTheKeyboardsDayAndAPickInThePopoverClosesIt) {
    struct Case {
        const char* key;
        kuv::DatePickerStyle style;
    };
    for (const Case& pick : {Case{"Return", kuv::DatePickerStyle::Button}, Case{"KP_Enter", kuv::DatePickerStyle::Button},
                             Case{"space", kuv::DatePickerStyle::Button}, Case{"Return", kuv::DatePickerStyle::Calendar}}) {
        SCOPED_TRACE(std::string(pick.key) + (pick.style == kuv::DatePickerStyle::Calendar ? " inline" : " in the popover"));
        kuv::gtk::testing::EventRecorder recorder;
        const kuv::NodeId node_id = picker_on_the_13th(pick.style);
        GtkWidget* picker = widget_of(node_id);
        GtkCalendar* calendar = calendar_of(picker);
        ASSERT_NO_FATAL_FAILURE(focus_calendar(picker));
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "13"; }));

        press(picker, "Right");
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "14"; })) << keyboard_day(calendar);
        recorder.events.clear();
        press(picker, pick.key);
        ASSERT_TRUE(run_until([&] { return shown_date(calendar) == "2024-03-14"; })) << shown_date(calendar);
        EXPECT_EQ(recorder.events, (std::vector<std::pair<std::uint64_t, kuv::Event>>{
                                       {node_id.packed(), kuv::ev::Custom{"datepicker:value", "2024-03-14", 0}}}));
        if (GTK_IS_MENU_BUTTON(picker)) {
            GtkWidget* popover = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(picker)));
            EXPECT_TRUE(run_until([&] { return !gtk_widget_get_visible(popover); })) << "the popover stayed open";
        }
    }
}

} // namespace
