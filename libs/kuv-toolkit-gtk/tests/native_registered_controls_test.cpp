// The search field, combo box, stepper, time picker and colour picker the
// registry renders: the user's changes come back once as the node's events,
// values the program sets never do.
#include "controls_fixture.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using kuv::Event;
using kuv::NodeId;
using kuv::gtk::testing::Controls;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::collect_of_type;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
namespace ev = kuv::ev;

using Delivered = std::vector<std::pair<std::uint64_t, Event>>;

// Longer than the search entry's delay before it reports a search.
constexpr std::chrono::milliseconds past_search_delay{400};

TEST_F(Controls, ASearchFieldReportsTypingButNotTheProgramsText) {
    // Made before the field, so events from its creation would be recorded too.
    EventRecorder recorder;
    const NodeId search = node("kuv.piece.searchfield", kuv::SearchProps{"milk", "Search tasks"});
    GtkWidget* entry = widget_of(search);
    ASSERT_TRUE(GTK_IS_SEARCH_ENTRY(entry));
    // The property is handed over as a copy, which is freed at the end of the scope.
    g_autofree char* placeholder = nullptr;
    g_object_get(entry, "placeholder-text", &placeholder, nullptr);
    EXPECT_STREQ(placeholder, "Search tasks");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "milk");

    // The same text as before, a new one, an empty one and another new one: four ways in which a
    // set text could wrongly come back as an event.
    send(search, std::string("milk"));
    send(search, std::string("bread"));
    send(search, std::string(""));
    send(search, std::string("eggs"));
    // A search is reported with a delay, so an empty record means something only after this wait.
    run_for(past_search_delay);
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "eggs");
    EXPECT_TRUE(recorder.events.empty());

    // As a key typed at the end of the entry.
    int position = -1;
    // The first -1 lets GTK measure the text; the position of -1 puts it after "eggs".
    gtk_editable_insert_text(GTK_EDITABLE(entry), " and ham", -1, &position);
    ASSERT_TRUE(run_until([&] { return !recorder.events.empty(); }));
    // Waits once more after the first event, so that a second report of the same typing would be
    // seen.
    run_for(past_search_delay);
    EXPECT_EQ(recorder.events, (Delivered{{search.packed(), ev::TextChanged{"eggs and ham"}}}));
}

// Typing, a change of the list, a pick and a set text follow one another. The three events at the
// end belong to the typing and the pick alone.
TEST_F(Controls, AComboBoxKeepsTheTypedTextWhenItsItemsChange) {
    EventRecorder recorder;
    const NodeId combo = node("kuv.piece.combobox", kuv::ComboProps{{"Home", "Work"}, "", "List"});
    GtkWidget* widget = widget_of(combo);
    auto* entry = GTK_EDITABLE(gtk_combo_box_get_child(GTK_COMBO_BOX(widget)));
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "List");

    int position = 0;
    gtk_editable_insert_text(entry, "Errands", -1, &position);
    // The new list contains the typed word, yet no row is chosen for it and no event is recorded.
    send(combo, kuv::ComboUpdate{kuv::combo_update::Items{{"Garden", "Shop", "Errands"}}});
    EXPECT_STREQ(gtk_editable_get_text(entry), "Errands");
    // Row 1 counts in the new list and is "Shop". The entry is emptied and then filled, so one
    // pick gives two events, "" and "Shop".
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget), 1);  // as the list's row a person picks
    // "Work" is no longer in the list; the entry takes it all the same, and without an event.
    send(combo, kuv::ComboUpdate{kuv::combo_update::Text{"Work"}});
    EXPECT_STREQ(gtk_editable_get_text(entry), "Work");
    EXPECT_EQ(recorder.of<ev::TextChanged>(), (std::vector<std::pair<std::uint64_t, ev::TextChanged>>{
                                                  {combo.packed(), ev::TextChanged{"Errands"}},
                                                  {combo.packed(), ev::TextChanged{""}},
                                                  {combo.packed(), ev::TextChanged{"Shop"}}}));
}

TEST_F(Controls, AStepperReportsTheUsersStepsAsShortDecimals) {
    EventRecorder recorder;
    // The 2 is the starting value and the 0.5 is the step, as the values below show.
    const NodeId stepper = node("kuv.piece.stepper", kuv::StepperProps{2, 0, 10, 0.5, 1});
    auto* spin = GTK_SPIN_BUTTON(widget_of(stepper));
    EXPECT_EQ(gtk_spin_button_get_value(spin), 2);
    send(stepper, 7.0);
    // The stepper takes a number; the text "8" is ignored and the value stays at 7.
    send(stepper, std::string("8"));
    EXPECT_EQ(gtk_spin_button_get_value(spin), 7);
    EXPECT_TRUE(recorder.events.empty());

    // As the spin button's arrows step it.
    gtk_spin_button_spin(spin, GTK_SPIN_STEP_BACKWARD, 0);
    gtk_spin_button_spin(spin, GTK_SPIN_STEP_BACKWARD, 0);
    // Here the last argument is the signed change itself. From 7 the two steps lead to 6.5 and 6,
    // and -3.5 then gives 2.5. Whole values are reported without a decimal point.
    gtk_spin_button_spin(spin, GTK_SPIN_USER_DEFINED, -3.5);
    EXPECT_EQ(recorder.events, (Delivered{{stepper.packed(), ev::Custom{"stepper:value", "6.5", 0}},
                                          {stepper.packed(), ev::Custom{"stepper:value", "6", 0}},
                                          {stepper.packed(), ev::Custom{"stepper:value", "2.5", 0}}}));
}

TEST_F(Controls, ATimePickerReportsTheTimeOfDayAndWrapsTheHour) {
    EventRecorder recorder;
    const NodeId picker = node("kuv.piece.timepicker", kuv::TimeProps{true, {23, 15, 0}});
    std::vector<GtkWidget*> spins;
    // The test depends on the order in which the spin buttons are found: hour first, second last.
    collect_of_type(widget_of(picker), GTK_TYPE_SPIN_BUTTON, spins);
    ASSERT_EQ(spins.size(), 3u);
    auto* hour = GTK_SPIN_BUTTON(spins[0]);
    auto* second = GTK_SPIN_BUTTON(spins[2]);
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(hour)), GTK_ORIENTATION_VERTICAL);

    // One step up from 23 wraps to 0 and does not stop at the end of the range. The minute stays,
    // so 23:15 becomes 00:15.
    gtk_spin_button_spin(hour, GTK_SPIN_STEP_FORWARD, 0);
    // A value set on the spin button itself counts as the user's change, as it does not come
    // through `send`.
    gtk_spin_button_set_value(second, 30);
    gtk_spin_button_set_value(second, 0);
    // Changes the hour and the seconds in one go, and neither shows up as an event.
    send(picker, kuv::TimeValue{10, 15, 30});
    EXPECT_EQ(gtk_spin_button_get_value(hour), 10);
    // Seconds appear in the text when they are not zero, so setting them back to 0 gives "00:15"
    // again.
    EXPECT_EQ(recorder.events, (Delivered{{picker.packed(), ev::Custom{"timepicker:value", "00:15", 0}},
                                          {picker.packed(), ev::Custom{"timepicker:value", "00:15:30", 0}},
                                          {picker.packed(), ev::Custom{"timepicker:value", "00:15", 0}}}));

    std::vector<GtkWidget*> without_seconds;
    collect_of_type(widget_of(node("kuv.piece.timepicker", kuv::TimeProps{false, {9, 5, 7}})), GTK_TYPE_SPIN_BUTTON,
                    without_seconds);
    // The time has 7 seconds, but the picker was asked for without them and has two spin buttons.
    EXPECT_EQ(without_seconds.size(), 2u);
}

TEST_F(Controls, AColourPickerReportsTheChosenChannels) {
    EventRecorder recorder;
    const NodeId picker = node("kuv.piece.colorpicker", kuv::ColorProps{"Tag colour", {1, 0.5, 0, 1}, true});
    auto* chooser = GTK_COLOR_CHOOSER(widget_of(picker));
    EXPECT_TRUE(gtk_color_chooser_get_use_alpha(chooser));
    send(picker, kuv::Rgba{0, 0, 1, 1});
    // Checked before the user's part, so that a reported blue could not be mistaken for a pick.
    EXPECT_TRUE(recorder.events.empty());

    // As the colour chooser dialog sets the colour a person picked.
    const GdkRGBA white{1, 1, 1, 1};
    gtk_color_chooser_set_rgba(chooser, &white);
    // The channels are floats: 0.2 has no exact binary form and shows its rounding when written as
    // a double, while 0.5, 0 and 0.25 are exact and stay short.
    const GdkRGBA fifth{0.2F, 0.5F, 0, 0.25F};
    gtk_color_chooser_set_rgba(chooser, &fifth);
    EXPECT_EQ(recorder.events, (Delivered{{picker.packed(), ev::Custom{"colorpicker:value", "1 1 1 1", 0}},
                                          {picker.packed(), ev::Custom{"colorpicker:value",
                                                                       "0.20000000298023224 0.5 0 0.25", 0}}}));
}

TEST_F(Controls, RegisteredControlsNeverMeasureBelowTheirLeastSize) {
    struct SizeCase {
        const char* kind;
        kuv::AnyValue props;
        kuv::Size least;
    };
    const std::vector<SizeCase> cases{
        {"kuv.piece.searchfield", kuv::AnyValue::make<kuv::SearchProps>(), {120, 24}},
        {"kuv.piece.combobox", kuv::AnyValue::make<kuv::ComboProps>(), {120, 24}},
        {"kuv.piece.stepper", kuv::AnyValue::make<kuv::StepperProps>(), {96, 24}},
        {"kuv.piece.timepicker", kuv::AnyValue::make<kuv::TimeProps>(), {60, 22}},
        {"kuv.piece.colorpicker", kuv::AnyValue::make<kuv::ColorProps>(), {44, 24}},
    };
    for (const SizeCase& size : cases) {
        SCOPED_TRACE(size.kind);
        const kuv::gtk::RendererEntry* entry = tree_renderers.find(size.kind);
        ASSERT_NE(entry, nullptr);
        // The widget comes straight from the renderer and has no parent, so the test takes the
        // reference and gives it up below.
        GtkWidget* widget = g_object_ref_sink(entry->create(size.props, 1));
        // Measured without a proposed width or height, so the result is the control's own choice
        // and must still reach the least size.
        const kuv::Size measured = entry->measure(widget, {});
        EXPECT_GE(measured.width, size.least.width);
        EXPECT_GE(measured.height, size.least.height);
        // The hooks are given the widget, so they run while the test still holds it.
        kuv::spec_hooks::run_all(widget);
        g_object_unref(widget);
    }
    GtkWidget* search = widget_of(node("kuv.piece.searchfield", kuv::SearchProps{}));
    // A proposed width of 300 is taken as it is, here well above the least width of 120.
    EXPECT_EQ(tree_renderers.find("kuv.piece.searchfield")->measure(search, {300.0, std::nullopt}).width, 300);
}

TEST_F(Controls, PropsOfAnotherTypeAreAProgrammingErrorNamingTheRecord) {
    const std::vector<std::pair<const char*, std::string>> kinds{
        {"kuv.piece.searchfield", "SearchProps"}, {"kuv.piece.combobox", "ComboProps"},
        {"kuv.piece.stepper", "StepperProps"},     {"kuv.piece.datepicker", "DateProps"},
        {"kuv.piece.timepicker", "TimeProps"},     {"kuv.piece.colorpicker", "ColorProps"},
    };
    for (const auto& [kind, record] : kinds) {
        SCOPED_TRACE(kind);
        try {
            // An int stands for props of the wrong type. The renderer must throw on creating the
            // widget, and the message must name the record it wanted.
            tree_renderers.find(kind)->create(kuv::AnyValue::make<int>(1), 1);
            // Reached if `create` returns normally; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const kuv::Panic& error) {
            EXPECT_EQ(std::string(error.what()), "kuv renderer: props are not " + record);
        }
    }
}

} // namespace

namespace {

TEST_F(Controls, AFocusableNodesWidgetTakesKeysOnceAndATextFieldItsNavigationKeys) {
    const NodeId button = node("kuv.button", 0);
    GtkWidget* widget = widget_of(button);
    // Switched on, off and on again, so that anything added twice shows up in the counts below.
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_focusable(button, true);
        t.set_focusable(button, false);
        EXPECT_FALSE(gtk_widget_get_focusable(widget));
        EXPECT_TRUE(gtk_widget_has_css_class(widget, "kuv-focusable")) << "leaving the focus order keeps the ring's class";
        t.set_focusable(button, true);
    });
    EXPECT_TRUE(gtk_widget_get_focusable(widget));
    EXPECT_NE(g_object_get_data(G_OBJECT(widget), "kuv-input-method"), nullptr);
    // Counts a widget's event controllers that `wanted` accepts. It is a plain function pointer,
    // so the lambdas passed in may capture nothing.
    const auto controllers_where = [](GtkWidget* of, bool (*wanted)(gpointer)) {
        GListModel* controllers = gtk_widget_observe_controllers(of);
        int count = 0;
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* item = g_list_model_get_item(controllers, i);
            count += wanted(item) ? 1 : 0;
            // The list and each item taken from it come with a reference of their own, given back
            // here and after the loop.
            g_object_unref(item);
        }
        g_object_unref(controllers);
        return count;
    };
    const auto key_controllers = [&](GtkWidget* of) {
        return controllers_where(of, [](gpointer item) { return GTK_IS_EVENT_CONTROLLER_KEY(item) != FALSE; });
    };
    const auto focusing_clicks = [&](GtkWidget* of) {
        // Clicks are counted just in the capture phase, where a widget sees them before its
        // children do.
        return controllers_where(of, [](gpointer item) {
            return GTK_IS_GESTURE_CLICK(item) &&
                   gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(item)) == GTK_PHASE_CAPTURE;
        });
    };
    // GTK's own widgets bring controllers with them. Fresh ones serve as the baseline, so the test
    // does not depend on how many there are.
    GtkWidget* plain_button = g_object_ref_sink(gtk_button_new());
    GtkWidget* plain_entry = g_object_ref_sink(gtk_entry_new());
    // Exactly one more than GTK's own, although the node was made focusable twice.
    EXPECT_EQ(focusing_clicks(widget), focusing_clicks(plain_button) + 1);
    EXPECT_EQ(key_controllers(widget), key_controllers(plain_button) + 1);
    // This text field has not been made focusable through the tree, and still has one key
    // controller more than a plain entry.
    EXPECT_EQ(key_controllers(widget_of(node("kuv.text_field", 0))), key_controllers(plain_entry) + 1);
    g_object_unref(plain_button);
    g_object_unref(plain_entry);
}

} // namespace
