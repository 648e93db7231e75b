// The text area, the text field, the picker and the date picker over real widgets: what the
// user does comes back once as the node's events, what the program sets
// never does, and through the pieces a binding follows both ways.
#include "controls/controls.hpp"
#include "controls_fixture.hpp"

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/date_picker.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/progress.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <ctime>
#include <string>
#include <vector>

namespace {

using kuv::AnyValue;
using kuv::CalendarDate;
using kuv::Event;
using kuv::NodeId;
using kuv::gtk::testing::Controls;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::capture_key_controller;
using kuv::gtk::testing::collect_of_type;
using kuv::gtk::testing::first_of_type;
namespace ev = kuv::ev;


// The text area settings these tests vary, with defaults that let a test name just the ones it is
// about. A max_lines of 0 means no maximum, so the area grows with its text.
struct AreaSettings {
    std::string text{};
    std::string placeholder{};
    std::uint32_t min_lines = 1;
    std::uint32_t max_lines = 0;
    bool selectable = true;
    bool submit = false;
};
// Fields of TextAreaProps not set here keep their own defaults.
kuv::TextAreaProps area_props(const AreaSettings& settings) {
    kuv::TextAreaProps props;
    props.text = settings.text;
    props.placeholder = settings.placeholder;
    props.min_lines = settings.min_lines;
    props.max_lines = settings.max_lines;
    props.selectable = settings.selectable;
    props.has_submit = settings.submit;
    return props;
}

// As a person's click reaches a segment (its click gesture) or a radio
// button (its activation).
void click(GtkWidget* button) {
    // In GTK 4 a check button is not a GtkButton and has no "clicked" signal, so it cannot be
    // driven the way a segment is.
    if (GTK_IS_TOGGLE_BUTTON(button)) g_signal_emit_by_name(button, "clicked");
    else gtk_widget_activate(button);
}



std::string buffer_text(GtkTextBuffer* buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // GTK returns an allocated copy; g_autofree releases it after the returned string has been
    // made from it. FALSE leaves out invisible text.
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text;
}

// The text view of an area, its buffer and its placeholder label.
struct AreaParts {
    // Borrowed pointers, valid only as long as the area's widget lives.
    GtkTextView* view;
    GtkTextBuffer* buffer;
    GtkWidget* placeholder;
};
AreaParts parts_of(GtkWidget* area) {
    auto* view = GTK_TEXT_VIEW(first_of_type(area, GTK_TYPE_TEXT_VIEW));
    // Relies on the order of the overlay's children: the label laid over the text view comes last.
    // Another overlay child added after it would be taken for the placeholder.
    GtkWidget* placeholder = gtk_widget_get_last_child(area);
    return {view, gtk_text_view_get_buffer(view), placeholder};
}

// As the text view does for a key typed at the cursor.
void type_at_cursor(GtkTextBuffer* buffer, const char* text) {
    // The interactive insert respects whether the text at the cursor may be edited; TRUE is the
    // answer where no tag decides. The -1 means the text ends at its null byte.
    gtk_text_buffer_insert_interactive_at_cursor(buffer, text, -1, TRUE);
}

// Each edit reports the complete text, not the piece typed: "M", then "Milk" after "ilk" is added,
// then "" once all of it is deleted. The placeholder shows exactly while the buffer is empty.
TEST_F(Controls, TypingIntoATextAreaReportsTheWholeTextAndTogglesThePlaceholder) {
    EventRecorder recorder;
    const NodeId area = node("kuv.text_area", area_props({.placeholder = "Notes"}));
    GtkWidget* widget = widget_of(area);
    ASSERT_TRUE(GTK_IS_OVERLAY(widget));
    const AreaParts parts = parts_of(widget);
    ASSERT_TRUE(GTK_IS_LABEL(parts.placeholder));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(parts.placeholder)), "Notes");
    // The label lies over the text view, so it must not be a pointer target; otherwise it would
    // catch the clicks meant to place the cursor.
    EXPECT_FALSE(gtk_widget_get_can_target(parts.placeholder));
    EXPECT_TRUE(gtk_widget_get_visible(parts.placeholder));

    type_at_cursor(parts.buffer, "M");
    EXPECT_FALSE(gtk_widget_get_visible(parts.placeholder));
    type_at_cursor(parts.buffer, "ilk");
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(parts.buffer, &start, &end);
    // The interactive delete is the counterpart of typing, so it has to raise an event like any
    // other edit of the user.
    gtk_text_buffer_delete_interactive(parts.buffer, &start, &end, TRUE);
    EXPECT_TRUE(gtk_widget_get_visible(parts.placeholder));
    using Changed = ev::TextChanged;
    EXPECT_EQ(recorder.of<Changed>(), (std::vector<std::pair<std::uint64_t, Changed>>{
                                          {area.packed(), Changed{"M"}}, {area.packed(), Changed{"Milk"}},
                                          {area.packed(), Changed{""}}}));
}

TEST_F(Controls, TextTheProgramSetsRaisesNothingButMovesThePlaceholder) {
    EventRecorder recorder;
    const NodeId area = node("kuv.text_area", area_props({.placeholder = "Notes"}));
    const AreaParts parts = parts_of(widget_of(area));
    int buffer_changes = 0;
    // Counts the buffer's own signal, because the recorder stays empty for program changes and
    // could not tell a skipped write from a silent one. The swapped connection passes the counter
    // as the first argument, and the plus turns the lambda into the plain function pointer GTK
    // needs.
    g_signal_connect_swapped(parts.buffer, "changed", G_CALLBACK(+[](int* count) { ++*count; }), &buffer_changes);

    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Text{"eggs\nbread"}});
    EXPECT_EQ(buffer_text(parts.buffer), "eggs\nbread");
    EXPECT_FALSE(gtk_widget_get_visible(parts.placeholder));
    const int after_first = buffer_changes;
    // Setting a buffer's text replaces its whole content and loses the cursor and selection, so an
    // equal text has to be recognised before it is written.
    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Text{"eggs\nbread"}});
    EXPECT_EQ(buffer_changes, after_first) << "an equal text is not set again";
    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Text{""}});
    EXPECT_TRUE(gtk_widget_get_visible(parts.placeholder));
    // Covers the three sends above together, including the one that emptied the area.
    EXPECT_TRUE(recorder.events.empty());

    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Editable{false}});
    EXPECT_FALSE(gtk_text_view_get_editable(parts.view));
    // An empty area reads as empty text, although its placeholder "Notes" is on screen.
    EXPECT_EQ(tree->node_text(area), "");
}

TEST_F(Controls, ATextFieldShowsItsTextPlaceholderAndStateFromTheStartAndTheProgramsChangesRaiseNothing) {
    EventRecorder recorder;
    const NodeId field = node("kuv.text_field", kuv::TextFieldProps{"Buy milk", "Add a task…", false});
    GtkWidget* entry = widget_of(field);
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "Buy milk");
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "Add a task…");
    EXPECT_FALSE(gtk_widget_get_sensitive(entry));

    using namespace kuv::text_field_update;
    send(field, kuv::TextFieldUpdate{Contents{"", false}});
    send(field, kuv::TextFieldUpdate{Placeholder{"Group name"}});
    send(field, kuv::TextFieldUpdate{Enabled{true}});
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "");
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "Group name");
    EXPECT_TRUE(gtk_widget_get_sensitive(entry));
    EXPECT_TRUE(recorder.events.empty()) << "what the program sets is not the user's";

    // A change made on the widget itself, outside the node's updates, counts as the user's and is
    // the one change in this test that raises an event.
    gtk_editable_set_text(GTK_EDITABLE(entry), "eggs");
    // Sends back the text the entry already shows, as a binding does after the user typed. Writing
    // it again would reset the cursor and raise a second event.
    send(field, kuv::TextFieldUpdate{Contents{"eggs", true}});
    send(field, kuv::TextFieldUpdate{Select{1, 3}});
    // The bounds are character offsets with the end excluded: 1 to 3 in "eggs" selects "gg".
    int start = 0, end = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end));
    EXPECT_EQ(std::pair(start, end), std::pair(1, 3)) << "the echo left the text and its selection alone";
    using Changed = ev::TextChanged;
    EXPECT_EQ(recorder.of<Changed>(), (std::vector<std::pair<std::uint64_t, Changed>>{{field.packed(), Changed{"eggs"}}}));
}

TEST_F(Controls, EnterSubmitsOnlyWhereAskedAndShiftEnterBreaksTheLine) {
    EventRecorder recorder;
    const NodeId submitting = node("kuv.text_area", area_props({.submit = true}));
    // The controller runs in the capture phase, before the text view handles the key itself;
    // later, Enter would already have broken the line.
    GtkEventController* keys = capture_key_controller(GTK_WIDGET(parts_of(widget_of(submitting)).view));
    ASSERT_NE(keys, nullptr);
    struct Press {
        guint key;
        GdkModifierType state;
        bool consumed;
    };
    // Return and the keypad's Enter submit, even with Control held. Shift+Return and ordinary keys
    // are left unconsumed, so they go on to the text view, which breaks the line or types the
    // letter.
    for (const Press& press :
         {Press{GDK_KEY_Return, GdkModifierType{}, true}, Press{GDK_KEY_KP_Enter, GDK_CONTROL_MASK, true},
          Press{GDK_KEY_Return, GDK_SHIFT_MASK, false}, Press{GDK_KEY_a, GdkModifierType{}, false}}) {
        SCOPED_TRACE(press.key);
        gboolean consumed = FALSE;
        // Emits the signal directly with a key code of 0, so no real key event is needed. The
        // handler's return value lands in consumed, and TRUE stops the key there.
        g_signal_emit_by_name(keys, "key-pressed", press.key, 0u, press.state, &consumed);
        EXPECT_EQ(consumed != FALSE, press.consumed);
    }
    // Two of the four presses were consumed, and each of those gave one event.
    EXPECT_EQ(recorder.of<ev::Submitted>().size(), 2u);

    // An area without submit gets no key controller at all, so Enter reaches the text view
    // untouched.
    const NodeId plain = node("kuv.text_area", area_props({}));
    EXPECT_EQ(capture_key_controller(GTK_WIDGET(parts_of(widget_of(plain)).view)), nullptr);
}

TEST_F(Controls, ANonSelectableAreaRefusesSelectingCopyingAndItsMenuUntilTurnedBack) {
    const NodeId area = node("kuv.text_area", area_props({.text = "secret plan", .selectable = false}));
    const AreaParts parts = parts_of(widget_of(area));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(parts.buffer, &start, &end);
    // The selection has to collapse within this call, because the next line checks it without
    // letting the main loop run.
    gtk_text_buffer_select_range(parts.buffer, &start, &end);
    EXPECT_FALSE(gtk_text_buffer_get_has_selection(parts.buffer)) << "a drag selection collapses";
    g_signal_emit_by_name(parts.view, "select-all", TRUE);
    EXPECT_FALSE(gtk_text_buffer_get_has_selection(parts.buffer));

    GdkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(parts.view));
    // Puts a known text on the clipboard first, so a copy or cut that got through would show as
    // "secret plan" in its place. The cut must leave the buffer's text alone as well.
    gdk_clipboard_set_text(clipboard, "before");
    g_signal_emit_by_name(parts.view, "copy-clipboard");
    g_signal_emit_by_name(parts.view, "cut-clipboard");
    EXPECT_EQ(buffer_text(parts.buffer), "secret plan");
    // The content provider can be read at once because this process set the clipboard; the
    // ordinary clipboard read is asynchronous.
    GdkContentProvider* content = gdk_clipboard_get_content(clipboard);
    GValue held = G_VALUE_INIT;
    g_value_init(&held, G_TYPE_STRING);
    ASSERT_TRUE(gdk_content_provider_get_value(content, &held, nullptr));
    EXPECT_STREQ(g_value_get_string(&held), "before");
    g_value_unset(&held);

    GMenu* extra = g_menu_new();
    g_menu_append(extra, "Spell check", "text.spell");
    // The extra menu is attached while the area is selectable. Turning selection off must take it
    // away, and turning it on again must bring back the very same model, so the area has to
    // remember it in between.
    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Selectable{true}});
    gtk_text_view_set_extra_menu(parts.view, G_MENU_MODEL(extra));
    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Selectable{false}});
    EXPECT_EQ(gtk_text_view_get_extra_menu(parts.view), nullptr);
    send(area, kuv::TextAreaUpdate{kuv::text_area_update::Selectable{true}});
    EXPECT_EQ(gtk_text_view_get_extra_menu(parts.view), G_MENU_MODEL(extra));
    gtk_text_buffer_select_range(parts.buffer, &start, &end);
    gtk_text_buffer_get_bounds(parts.buffer, &start, &end);
    gtk_text_buffer_select_range(parts.buffer, &start, &end);
    EXPECT_TRUE(gtk_text_buffer_get_has_selection(parts.buffer));
    // Drops the test's own reference, which kept the menu alive while the view did not show it.
    g_object_unref(extra);
}

// An upright divider between two texts of a row is drawn as a line one
// point wide and as tall as the row.
TEST_F(Controls, AnUprightDividerInARowIsDrawnOnePointWideAndAsTallAsTheRow) {
    mount(kuv::row(kuv::group(kuv::label("Left"), kuv::divider(kuv::DividerAxis::Vertical), kuv::label("Right")), 8.0) |
          kuv::frame(300, 60));
    show();
    // Forces a layout after the window is shown, so the frames come from the real widgets and not
    // from an earlier pass.
    tree->mark_needs_layout(root);
    tree->layout_if_needed();
    GtkWidget* line = first_of_type(host, GTK_TYPE_SEPARATOR);
    ASSERT_NE(line, nullptr);
    // GTK allocates sizes after the layout has run, so the test waits until the line has a real
    // height before comparing it.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_height(line) > 1; }));
    EXPECT_EQ(gtk_widget_get_width(line), 1);
    EXPECT_EQ(gtk_widget_get_height(line), 60);
}

// The layout gives a text area the height GTK draws it at, so what stands
// below it (a card's edge, the next section) is not drawn over.
TEST_F(Controls, ATextAreaIsLaidOutAsTallAsGtkDrawsIt) {
    const NodeId area = node("kuv.text_area", area_props({.placeholder = "Write a note..."}));
    show();
    GtkWidget* widget = widget_of(area);
    tree->mark_needs_layout(root);
    tree->layout_if_needed();
    // The frame is what the layout decided; the bounds read below are what GTK made of it. Both
    // must agree on the height.
    const auto frame = tree->frame(area);
    ASSERT_TRUE(frame.has_value());
    // Its box, the border included.
    graphene_rect_t drawn;
    // Waits for an allocation. The bounds are taken relative to the host, and drawn holds them
    // once the condition has succeeded.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
        return gtk_widget_get_height(widget) > 0 && gtk_widget_compute_bounds(widget, host, &drawn);
    }));
    EXPECT_EQ(drawn.size.height, frame->height);
}

TEST_F(Controls, ATextAreaAsksForItsLinesAndGrowsWithoutAMaximum) {
    const NodeId three_lines = node("kuv.text_area", area_props({.min_lines = 3}));
    // Forty newlines make 41 lines, far more than either limit in this test, so the capped and the
    // growing area differ only by max_lines.
    const NodeId capped = node("kuv.text_area", area_props({.text = std::string(40, '\n'), .max_lines = 2}));
    const NodeId growing = node("kuv.text_area", area_props({.text = std::string(40, '\n')}));
    // The layout is made by the text view, so it uses the view's font and gives the line height
    // the area really has.
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(parts_of(widget_of(three_lines)).view), "Ag");
    int line_width = 0, line = 0;
    pango_layout_get_pixel_size(layout, &line_width, &line);
    g_object_unref(layout);

    const auto measure = [&](NodeId area, kuv::Proposal proposal) {
        return kuv::gtk::measure_text_area(widget_of(area), proposal).value_or(kuv::Size{});
    };
    // An empty proposal offers neither width nor height, so the result is the size the area asks
    // for by itself.
    const kuv::Size empty = measure(three_lines, {});
    EXPECT_GE(empty.width, 120);
    EXPECT_GE(empty.height, 3 * line + 8);
    show();
    // GTK works out the line heights of a long text in idle turns, so the measured height grows
    // over time and is polled. The bound of 30 lines is kept below the full 41: at 20 pixels a
    // line it asks for over 600 of about 820.
    const auto forty_lines_shown = [&] { return measure(growing, {200.0, std::nullopt}).height > 30.0 * line; };
    EXPECT_TRUE(kuv::gtk::testing::run_until(forty_lines_shown));
    // Two lines, their margins and the frame's border, or the least height
    // GTK gives the area where that is more.
    GtkBorder border{};
    gtk_style_context_get_border(gtk_widget_get_style_context(widget_of(capped)), &border);
    int least = 0;
    // Measured for a width of 200, the same width the proposal below offers, since the height may
    // depend on it.
    gtk_widget_measure(widget_of(capped), GTK_ORIENTATION_VERTICAL, 200, &least, nullptr, nullptr, nullptr);
    // For example, with a line of 18 and a border of 1 above and below, the cap gives 2 * 18 + 8 +
    // 2 = 46, unless GTK's own minimum is larger.
    EXPECT_EQ(measure(capped, {200.0, std::nullopt}),
              (kuv::Size{200, std::max(2.0 * line + 8 + border.top + border.bottom, double(least))}));
    EXPECT_EQ(measure(three_lines, {60.0, std::nullopt}).width, 120) << "never narrower than 120";
    // A widget that is not a text area has no such measure, which is different from a size of
    // zero.
    EXPECT_EQ(kuv::gtk::measure_text_area(widget_of(node("kuv.label", 0)), {}), std::nullopt);
}

// The props are a plain int where a struct is expected. These kinds answer with a visible label
// such as "⟨kuv.picker⟩" instead of failing, unlike the date picker, which throws.
TEST_F(Controls, PropsOfAnotherTypeGiveALabelNamingTheKind) {
    for (const char* kind : {"kuv.text_area", "kuv.picker"}) {
        SCOPED_TRACE(kind);
        GtkWidget* widget = widget_of(node(kind, 7));
        ASSERT_TRUE(GTK_IS_LABEL(widget));
        EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(widget))), std::string("⟨") + kind + "⟩");
    }
}

// Three options, so the pickers start with the valid indices 0 to 2.
const std::vector<std::string> sorts{"Title", "Due date", "Priority"};

TEST_F(Controls, SegmentsAndRadiosReportTheUsersChoiceOnce) {
    struct StyleCase {
        kuv::PickerStyle style;
        // GTK types are registered at run time, so the table keeps the function that returns the
        // type rather than a value.
        GType (*button_type)();
    };
    for (const StyleCase& style : {StyleCase{kuv::PickerStyle::Segmented, gtk_toggle_button_get_type},
                                   StyleCase{kuv::PickerStyle::Radio, gtk_check_button_get_type}}) {
        SCOPED_TRACE(static_cast<int>(style.style));
        EventRecorder recorder;
        const NodeId picker = node("kuv.picker", kuv::PickerProps{sorts, 1, true, style.style});
        GtkWidget* box = widget_of(picker);
        ASSERT_TRUE(GTK_IS_BOX(box));
        std::vector<GtkWidget*> buttons;
        collect_of_type(box, style.button_type(), buttons);
        ASSERT_EQ(buttons.size(), 3u);
        // Clicking the chosen option again changes nothing, so it must not be reported as a
        // choice.
        click(buttons[1]);  // the active one: nothing
        EXPECT_TRUE(recorder.events.empty());
        click(buttons[2]);
        EXPECT_EQ(recorder.of<ev::Selected>(),
                  (std::vector<std::pair<std::uint64_t, ev::Selected>>{{picker.packed(), ev::Selected{2}}}));

        recorder.events.clear();
        send(picker, kuv::PickerUpdate{kuv::picker_update::Select{0}});
        // A selection made by the program only moves the active state: the buttons collected
        // earlier are still the ones in the box.
        EXPECT_TRUE(gtk_widget_get_first_child(box) == buttons[0]);
        EXPECT_TRUE(style.style == kuv::PickerStyle::Segmented
                        ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons[0]))
                        : gtk_check_button_get_active(GTK_CHECK_BUTTON(buttons[0])));
        // New options replace the buttons, so the pointers in buttons must not be used after this;
        // the new ones are collected into replaced.
        send(picker, kuv::PickerUpdate{kuv::picker_update::Options{{"Newest", "Oldest"}}});
        // Makes option 1 the active one, so that the click on option 0 further down is a real
        // change.
        send(picker, kuv::PickerUpdate{kuv::picker_update::Select{1}});
        send(picker, kuv::PickerUpdate{kuv::picker_update::Enabled{false}});
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_FALSE(gtk_widget_get_sensitive(box));
        std::vector<GtkWidget*> replaced;
        collect_of_type(box, style.button_type(), replaced);
        ASSERT_EQ(replaced.size(), 2u);
        // Makes the box usable again directly on the widget, so the click is one a user could
        // make. The event it raises shows that the rebuilt buttons are connected too.
        gtk_widget_set_sensitive(box, TRUE);
        click(replaced[0]);
        EXPECT_EQ(recorder.of<ev::Selected>(),
                  (std::vector<std::pair<std::uint64_t, ev::Selected>>{{picker.packed(), ev::Selected{0}}}));
    }
}

// A selection or a text the user made is recorded by the node; the widget,
// which shows it already, is left alone.
TEST_F(Controls, WhatTheUserChoseOrEnteredIsRecordedWithoutTouchingTheWidget) {
    EventRecorder recorder;
    const NodeId picker = node("kuv.picker", kuv::PickerProps{sorts, 2, true, kuv::PickerStyle::DropDown});
    const NodeId field = node("kuv.text_field", kuv::TextFieldProps{});
    const NodeId area = node("kuv.text_area", area_props({}));
    const NodeId toggle = node("kuv.toggle", kuv::ToggleProps{});
    GtkWidget* entry = widget_of(field);
    // Raises a TextChanged of its own, which is cleared so the final check covers only what the
    // tree calls do.
    gtk_editable_set_text(GTK_EDITABLE(entry), "typed");
    recorder.events.clear();

    // Each value differs from what its widget shows, so a call that wrote through to the widget
    // would be noticed below: the picker stays at 2 although 0 is recorded, and the switch stays
    // off although it gets 1.
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_selected_index(picker, 0);
        t.set_input_value(field, "something else", 0);
        t.set_input_value(area, "other lines", 0);
        t.set_input_value(toggle, "", 1);
    });
    EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(widget_of(picker))), 2u);
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "typed");
    EXPECT_EQ(buffer_text(parts_of(widget_of(area)).buffer), "");
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(widget_of(toggle))));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(Controls, ADropDownAppliesNewOptionsThenTheSelectionOnAnIdleTurn) {
    EventRecorder recorder;
    const NodeId picker = node("kuv.picker", kuv::PickerProps{sorts, 2, true, kuv::PickerStyle::DropDown});
    auto* drop_down = GTK_DROP_DOWN(widget_of(picker));
    ASSERT_TRUE(GTK_IS_DROP_DOWN(drop_down));
    EXPECT_EQ(gtk_drop_down_get_selected(drop_down), 2u);

    send(picker, kuv::PickerUpdate{kuv::picker_update::Options{{"Newest", "Oldest", "Pinned", "Done"}}});
    // Index 3 exists only among the four new options; applied before them it would lie past the
    // old three. The two updates therefore have to take effect in the order they were sent.
    send(picker, kuv::PickerUpdate{kuv::picker_update::Select{3}});
    EXPECT_EQ(g_list_model_get_n_items(gtk_drop_down_get_model(drop_down)), 3u) << "not before the idle turn";
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_drop_down_get_selected(drop_down) == 3u; }));
    // The model is fetched again after the idle turn, so the check does not depend on whether the
    // old list was changed or replaced.
    auto* labels = GTK_STRING_LIST(gtk_drop_down_get_model(drop_down));
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(labels)), 4u);
    EXPECT_STREQ(gtk_string_list_get_string(labels, 3), "Done");
    send(picker, kuv::PickerUpdate{kuv::picker_update::Select{0}});
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_drop_down_get_selected(drop_down) == 0u; }));
    EXPECT_TRUE(recorder.events.empty());

    // As the drop-down's popup list does for a row the user picks.
    gtk_drop_down_set_selected(drop_down, 1);
    EXPECT_EQ(recorder.of<ev::Selected>(),
              (std::vector<std::pair<std::uint64_t, ev::Selected>>{{picker.packed(), ev::Selected{1}}}));
}

// What a picker of any style shows: the chosen option's index (none without
// one) and the option labels in order.
struct PickerState {
    std::optional<std::uint64_t> selected;
    std::vector<std::string> labels;
    friend bool operator==(const PickerState&, const PickerState&) = default;
};

// Reads the widgets themselves and not the node, so a step passes only when GTK really shows it.
// The drop-down keeps its labels in a string list; the other styles have one button per option as
// direct children of the box.
PickerState picker_state(GtkWidget* picker) {
    PickerState state;
    if (GTK_IS_DROP_DOWN(picker)) {
        GListModel* model = gtk_drop_down_get_model(GTK_DROP_DOWN(picker));
        for (guint index = 0; index < g_list_model_get_n_items(model); ++index)
            state.labels.emplace_back(gtk_string_list_get_string(GTK_STRING_LIST(model), index));
        // GTK marks the absence of a choice with a reserved position, which becomes an empty
        // optional here.
        if (const guint chosen = gtk_drop_down_get_selected(GTK_DROP_DOWN(picker)); chosen != GTK_INVALID_LIST_POSITION)
            state.selected = chosen;
        return state;
    }
    for (GtkWidget* button = gtk_widget_get_first_child(picker); button; button = gtk_widget_get_next_sibling(button)) {
        const bool toggle = GTK_IS_TOGGLE_BUTTON(button);
        const bool active = toggle ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))
                                   : gtk_check_button_get_active(GTK_CHECK_BUTTON(button));
        // Runs before this button's label is added, so the number of labels so far is its index:
        // at the third button it is 2. The first active button wins.
        if (active && !state.selected) state.selected = state.labels.size();
        state.labels.emplace_back(toggle ? gtk_button_get_label(GTK_BUTTON(button))
                                         : gtk_check_button_get_label(GTK_CHECK_BUTTON(button)));
    }
    return state;
}

TEST_F(Controls, PickersKeepTheirChoiceThroughNewOptionsAndIgnoreIndicesPastThem) {
    // The steps run on the same picker, each starting from the state the one before left. From
    // index 1 of three, more options keep 1, index 9 is ignored, and 4 is taken; with just two
    // options left, 4 comes down to 1, the last of them. New labels alone keep the index.
    struct Step {
        const char* name;
        kuv::PickerUpdate update;
        PickerState shown;
    };
    const std::vector<Step> steps{
        {"more options", kuv::picker_update::Options{{"A", "B", "C", "D", "E"}}, {1, {"A", "B", "C", "D", "E"}}},
        {"an index past the options", kuv::picker_update::Select{9}, {1, {"A", "B", "C", "D", "E"}}},
        {"the last option", kuv::picker_update::Select{4}, {4, {"A", "B", "C", "D", "E"}}},
        {"fewer options", kuv::picker_update::Options{{"Newest", "Oldest"}}, {1, {"Newest", "Oldest"}}},
        {"relabelled", kuv::picker_update::Options{{"Later", "Sooner"}}, {1, {"Later", "Sooner"}}},
    };
    for (const kuv::PickerStyle style : {kuv::PickerStyle::Segmented, kuv::PickerStyle::Radio, kuv::PickerStyle::DropDown}) {
        SCOPED_TRACE(static_cast<int>(style));
        EventRecorder recorder;
        const NodeId picker = node("kuv.picker", kuv::PickerProps{sorts, 1, true, style});
        GtkWidget* widget = widget_of(picker);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            send(picker, step.update);
            // A drop-down takes new options on an idle turn.
            EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return picker_state(widget) == step.shown; }));
        }
        EXPECT_TRUE(recorder.events.empty()) << "none of it is the user's choice";
    }
}

TEST_F(Controls, APickerWithoutOptionsIsEmpty) {
    // Without a style given, the picker is a drop-down. The index 0 in the props points at nothing
    // here and must do no harm.
    EXPECT_EQ(g_list_model_get_n_items(gtk_drop_down_get_model(
                  GTK_DROP_DOWN(widget_of(node("kuv.picker", kuv::PickerProps{{}, 0, true}))))),
              0u);
    GtkWidget* row = widget_of(node("kuv.picker", kuv::PickerProps{{}, 0, true, kuv::PickerStyle::Segmented}));
    EXPECT_EQ(gtk_widget_get_first_child(row), nullptr);
}

// What a picker's widget reads back: its options, its choice and the
// chosen option's label, which a script's text assertion reads.
struct ShownPicker {
    kuv::ShownChoice choice;
    std::optional<std::string> label;
    friend bool operator==(const ShownPicker&, const ShownPicker&) = default;
};

// Reads through the tree instead of the widget, so the same function serves the GTK tree and the
// headless one. Empty means the node gave no readout or one without a choice, which differs from a
// picker that has no options.
std::optional<ShownPicker> shown_picker(NodeId picker) {
    const AnyValue read = kuv::with_tree([&](kuv::Tree& t) { return t.read_native_value(picker); });
    // Points into read, so the parts needed are copied into the result before read goes away.
    const auto* readout = read.get<kuv::NativeReadout>();
    if (!readout || !readout->choice) return std::nullopt;
    return ShownPicker{*readout->choice, readout->text};
}

// A picker built without options has no choice; the options it is given
// later leave it with the first one chosen, in every style, and its label
// reads back as the picker's text. The headless tree answers as GTK does.
TEST_F(Controls, NewOptionsGiveAPickerWithoutAChoiceItsFirstAndTheChoiceReadsAsItsLabel) {
    struct Step {
        const char* name;
        kuv::PickerUpdate update;
        ShownPicker shown;
    };
    // The choice is the number of options and the chosen index. Relabelling keeps the index, so
    // the label changes from "Pinned" to "Starred". Removing all options drops the choice, and the
    // next options start again at 0 instead of going back to 2.
    const std::vector<Step> steps{
        {"first options", kuv::picker_update::Options{{"Newest", "Oldest", "Pinned"}}, {{3, 0}, "Newest"}},
        {"a choice", kuv::picker_update::Select{2}, {{3, 2}, "Pinned"}},
        {"relabelled", kuv::picker_update::Options{{"Later", "Sooner", "Starred"}}, {{3, 2}, "Starred"}},
        {"no options", kuv::picker_update::Options{{}}, {{0, std::nullopt}, std::nullopt}},
        {"options again", kuv::picker_update::Options{{"Soon"}}, {{1, 0}, "Soon"}},
    };
    for (const kuv::PickerStyle style : {kuv::PickerStyle::Segmented, kuv::PickerStyle::Radio, kuv::PickerStyle::DropDown}) {
        SCOPED_TRACE(static_cast<int>(style));
        EventRecorder recorder;
        const NodeId picker = node("kuv.picker", kuv::PickerProps{{}, 0, true, style});
        // The props ask for index 0, but without options there is nothing to choose, so no choice
        // is read back.
        EXPECT_EQ(shown_picker(picker), (ShownPicker{{0, std::nullopt}, std::nullopt}));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            send(picker, step.update);
            // A drop-down takes new options on an idle turn.
            EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return shown_picker(picker) == step.shown; }))
                << (shown_picker(picker) ? shown_picker(picker)->label.value_or("no label") : "nothing read");
        }
        EXPECT_TRUE(recorder.events.empty()) << "none of it is the user's choice";
    }

    // From here on with_tree hands out the headless tree, so this has to stay after the GTK part;
    // a GTK node read below this line would no longer be found in its own tree.
    kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>());
    for (const kuv::PickerStyle style : {kuv::PickerStyle::Segmented, kuv::PickerStyle::Radio, kuv::PickerStyle::DropDown}) {
        SCOPED_TRACE(::testing::Message() << "headless, style " << static_cast<int>(style));
        const NodeId picker = kuv::with_tree([&](kuv::Tree& t) {
            auto* headless = dynamic_cast<kuv::testing::HeadlessTree*>(&t);
            const NodeId window = headless->add_root_window();
            const NodeId created = t.create_node("kuv.picker", AnyValue::make<kuv::PickerProps>(kuv::PickerProps{{}, 0, true, style}),
                                                 std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own,
                                                 kuv::MeasureBoundary::Passes, owner);
            t.append_child(window, created);
            return created;
        });
        EXPECT_EQ(shown_picker(picker), (ShownPicker{{0, std::nullopt}, std::nullopt}));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            send(picker, step.update);
            // Compared at once: the headless tree applies new options within the call, with no
            // idle turn to wait for.
            EXPECT_EQ(shown_picker(picker), step.shown);
        }
    }
}

// The caller owns the returned date and has to unref it.
GDateTime* midnight(int year, int month, int day) { return g_date_time_new_local(year, month, day, 0, 0, 0); }

// The day in the locale's short form as the C library writes it.
std::string c_library_date(int year, int month, int day) {
    // The C library counts years from 1900 and months from 0: 5 March 2024 becomes year 124, month
    // 2, day 5.
    std::tm day_tm{};
    day_tm.tm_year = year - 1900;
    day_tm.tm_mon = month - 1;
    day_tm.tm_mday = day;
    char text[64] = {};
    std::strftime(text, sizeof text, "%x", &day_tm);
    return text;
}

// The button shows the day in the locale's short form.
TEST_F(Controls, ADatePickerReportsTheUsersDayAndFollowsTheProgramSilently) {
    const CalendarDate march_5 = *CalendarDate::make(2024, 3, 5);
    struct StyleCase {
        kuv::DatePickerStyle style;
        bool button;
    };
    for (const StyleCase& style :
         {StyleCase{kuv::DatePickerStyle::Calendar, false}, StyleCase{kuv::DatePickerStyle::Button, true}}) {
        SCOPED_TRACE(style.button ? "button" : "calendar");
        EventRecorder recorder;
        const NodeId picker =
            node("kuv.piece.datepicker", kuv::DatePickerProps{std::nullopt, std::nullopt, march_5, style.style});
        GtkWidget* widget = widget_of(picker);
        ASSERT_EQ(GTK_IS_MENU_BUTTON(widget), style.button);
        // The button style keeps its calendar in the menu button's popover, while the calendar
        // style is the calendar itself. Both go through the same checks from here on.
        GtkWidget* holder = style.button ? gtk_popover_get_child(gtk_menu_button_get_popover(GTK_MENU_BUTTON(widget)))
                                         : widget;
        auto* calendar = GTK_CALENDAR(holder);
        ASSERT_TRUE(GTK_IS_CALENDAR(calendar));
        GDateTime* shown = gtk_calendar_get_date(calendar);
        EXPECT_EQ(g_date_time_get_day_of_month(shown), 5);
        g_date_time_unref(shown);
        if (style.button) {
            EXPECT_EQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(widget)), c_library_date(2024, 3, 5));
        }

        // The calendar selects the day a person clicks the same way.
        GDateTime* clicked = midnight(2024, 3, 19);
        gtk_calendar_select_day(calendar, clicked);
        g_date_time_unref(clicked);
        // The day is reported as a custom event that carries it as year-month-day text, exactly
        // once for the click.
        EXPECT_EQ(recorder.events, (std::vector<std::pair<std::uint64_t, Event>>{
                                       {picker.packed(), ev::Custom{"datepicker:value", "2024-03-19", 0}}}));
        if (style.button) {
            EXPECT_EQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(widget)), c_library_date(2024, 3, 19));
        }

        recorder.events.clear();
        // The second, equal date and the text that is no date must both pass silently. The date
        // read back below shows that the bad text left the calendar on 31 December.
        send(picker, *CalendarDate::make(2025, 12, 31));
        send(picker, *CalendarDate::make(2025, 12, 31));
        send(picker, std::string("not a date"));
        EXPECT_TRUE(recorder.events.empty());
        shown = gtk_calendar_get_date(calendar);
        EXPECT_EQ(g_date_time_get_year(shown), 2025);
        // 2025 is not a leap year, so 31 December is day 365. One number checks month and day
        // together.
        EXPECT_EQ(g_date_time_get_day_of_year(shown), 365);
        g_date_time_unref(shown);
        if (style.button) {
            EXPECT_EQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(widget)), c_library_date(2025, 12, 31));
        }
        // The tree's layout asks the registered renderer for this size. Without a proposal it must
        // still be usable, at least 60 by 22.
        const kuv::Size size = tree_renderers.find("kuv.piece.datepicker")->measure(widget, {});
        EXPECT_GE(size.width, 60);
        EXPECT_GE(size.height, 22);
    }
}

// The text holds a valid date, yet the type alone decides: this kind accepts nothing but its own
// props and throws instead of showing a label.
TEST_F(Controls, ADatePickerOfTheWrongPropsIsAProgrammingError) {
    EXPECT_THROW(node("kuv.piece.datepicker", std::string("2024-03-05")), kuv::Panic);
}

// Through the pieces: the user's change writes the binding and is not sent
// back; a change of the binding made elsewhere reaches the widget silently.
TEST_F(Controls, BindingsFollowTheControlsBothWaysWithoutEcho) {
    auto notes = kuv::create_signal(owner, std::string("first"));
    auto sort = kuv::create_signal(owner, std::string("due"));
    auto due = kuv::create_signal(owner, *CalendarDate::make(2024, 3, 5));
    const NodeId area = mount(kuv::TextArea::of(notes));
    const NodeId picker = mount(kuv::picker<std::string>(
        std::vector<kuv::PickerOption<std::string>>{{"title", "Title"}, {"due", "Due date"}},
        kuv::Binding<std::string>::of(sort), kuv::PickerStyle::Segmented));
    const NodeId date = mount(kuv::date_picker(kuv::Binding<CalendarDate>::of(due), std::nullopt, std::nullopt,
                                               kuv::DatePickerStyle::Calendar));
    const AreaParts parts = parts_of(widget_of(area));
    std::vector<GtkWidget*> segments;
    collect_of_type(widget_of(picker), GTK_TYPE_TOGGLE_BUTTON, segments);
    ASSERT_EQ(segments.size(), 2u);
    auto* calendar = GTK_CALENDAR(widget_of(date));
    EXPECT_EQ(buffer_text(parts.buffer), "first");
    // The signal holds "due", the second option, so the binding's value was matched to segment 1.
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(segments[1])));

    int buffer_changes = 0;
    // Connected after mounting, so the initial text is not counted.
    g_signal_connect_swapped(parts.buffer, "changed", G_CALLBACK(+[](int* count) { ++*count; }), &buffer_changes);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(parts.buffer, &end);
    // Typing goes in at the cursor, so it is moved to the end first; otherwise " draft" might not
    // follow "first".
    gtk_text_buffer_place_cursor(parts.buffer, &end);
    type_at_cursor(parts.buffer, " draft");
    click(segments[0]);
    GDateTime* clicked = midnight(2024, 3, 19);
    gtk_calendar_select_day(calendar, clicked);
    g_date_time_unref(clicked);
    // Runs the effects the signal writes have queued. An echo back to the controls would happen
    // here, so the checks mean little before it.
    kuv::drain_effects();
    EXPECT_EQ(notes.get_untracked(), "first draft");
    EXPECT_EQ(sort.get_untracked(), "title");
    EXPECT_EQ(due.get_untracked(), *CalendarDate::make(2024, 3, 19));
    // The single change is the typing itself; a second would mean the binding wrote the same text
    // back.
    EXPECT_EQ(buffer_changes, 1) << "the user's own text is not set again";
    gtk_text_buffer_get_iter_at_mark(parts.buffer, &end, gtk_text_buffer_get_insert(parts.buffer));
    // "first" has 5 characters and " draft" 6, so the end is at 11. A rewritten buffer would have
    // moved the cursor.
    EXPECT_EQ(gtk_text_iter_get_offset(&end), 11) << "the cursor stays where the user left it";

    // Written elsewhere: shown, and not reported back as the user's.
    std::vector<std::string> sorts_written;
    kuv::with_tree([&](kuv::Tree& t) {
        // Set only now, after the user's click has been checked, so any Selected it sees comes
        // from the program's writes below. It refers to a local list and is meant for this test
        // alone.
        t.set_event_handler(picker, std::make_shared<const kuv::EventHandler>([&](const Event& event) {
            if (event.get<ev::Selected>()) sorts_written.push_back("reported");
        }));
    });
    notes.set("from sync");
    sort.set("due");
    due.set(*CalendarDate::make(2025, 1, 2));
    kuv::drain_effects();
    EXPECT_EQ(buffer_text(parts.buffer), "from sync");
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(segments[1])));
    GDateTime* shown = gtk_calendar_get_date(calendar);
    // The date goes from March 2024 to January 2025, so the month has to follow as well, not just
    // the day.
    EXPECT_EQ(g_date_time_get_month(shown), 1);
    EXPECT_EQ(g_date_time_get_day_of_month(shown), 2);
    g_date_time_unref(shown);
    EXPECT_EQ(notes.get_untracked(), "from sync");
    EXPECT_TRUE(sorts_written.empty());
}

} // namespace

namespace {

// The first value of the props chooses the widget: false gives a spinner, true a bar with the
// fraction that follows. The large flag decides the side, 48 or 24, whether the spinner turns or
// not.
TEST_F(Controls, ProgressWithoutAFractionIsASpinnerOfAFixedSide) {
    struct Case {
        bool large, spinning;
        double side;
    };
    for (const Case& shown : {Case{true, true, 48}, Case{false, false, 24}}) {
        SCOPED_TRACE(shown.side);
        const NodeId indicator = node("kuv.progress", kuv::ProgressProps{false, 0, shown.spinning, shown.large});
        GtkWidget* spinner = widget_of(indicator);
        ASSERT_TRUE(GTK_IS_SPINNER(spinner));
        EXPECT_EQ(gtk_spinner_get_spinning(GTK_SPINNER(spinner)), shown.spinning);
        EXPECT_EQ(kuv::gtk::fixed_native_size(spinner), (kuv::Size{shown.side, shown.side}));
        send(indicator, kuv::ProgressUpdate{kuv::progress_update::Spinning{!shown.spinning}});
        EXPECT_EQ(gtk_spinner_get_spinning(GTK_SPINNER(spinner)), !shown.spinning);
    }
    // 0.25 and 0.75 are exact in binary, so comparing the fractions for equality is reliable.
    const NodeId bar = node("kuv.progress", kuv::ProgressProps{true, 0.25, false, false});
    ASSERT_TRUE(GTK_IS_PROGRESS_BAR(widget_of(bar)));
    EXPECT_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget_of(bar))), 0.25);
    send(bar, kuv::ProgressUpdate{kuv::progress_update::Fraction{0.75}});
    EXPECT_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget_of(bar))), 0.75);
    // Only the spinner has a fixed size; the bar reports none.
    EXPECT_EQ(kuv::gtk::fixed_native_size(widget_of(bar)), std::nullopt);
}

// From 0.3, a step of 0.00005 is dropped and one of 0.0002 is taken, so the tolerance lies between
// the two. The dropped value does not become the new base: the bar still shows 0.3 when the next
// one arrives.
TEST_F(Controls, ABarIgnoresAFractionTooCloseToTheOneItShows) {
    const NodeId bar = node("kuv.progress", kuv::ProgressProps{true, 0.3, false, false});
    GtkProgressBar* shown = GTK_PROGRESS_BAR(widget_of(bar));
    send(bar, kuv::ProgressUpdate{kuv::progress_update::Fraction{0.30005}});
    EXPECT_EQ(gtk_progress_bar_get_fraction(shown), 0.3);
    send(bar, kuv::ProgressUpdate{kuv::progress_update::Fraction{0.3002}});
    EXPECT_EQ(gtk_progress_bar_get_fraction(shown), 0.3002);
}

} // namespace
