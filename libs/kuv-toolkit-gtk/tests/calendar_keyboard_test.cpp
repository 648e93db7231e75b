// The date picker's calendar takes the keyboard on its selected day, driven
// by real keys: opened from its button, after the user moved the keyboard
// elsewhere, and in a calendar shown inline.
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
        const kuv::NodeId node_id = node("kuv.piece.datepicker",
                                         kuv::DatePickerProps{std::nullopt, std::nullopt,
                                                              *kuv::CalendarDate::make(2024, 3, 13), style.style});
        GtkWidget* picker = widget_of(node_id);
        GtkCalendar* calendar = calendar_of(picker);
        if (window == nullptr) show();
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(picker); }));
        if (GTK_IS_MENU_BUTTON(picker)) gtk_menu_button_popup(GTK_MENU_BUTTON(picker));
        else gtk_widget_grab_focus(GTK_WIDGET(calendar));
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(GTK_WIDGET(calendar)); }));
        EXPECT_EQ(keyboard_day(calendar), "13");

        press(picker, "Right");
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "14"; })) << keyboard_day(calendar);
        press(picker, "Down");
        ASSERT_TRUE(run_until([&] { return keyboard_day(calendar) == "21"; })) << keyboard_day(calendar);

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

} // namespace
