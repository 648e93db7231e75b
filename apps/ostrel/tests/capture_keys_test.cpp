// Quick capture typed with real keys through the X server: the item it
// makes opens in the editor's fields, which hold that item's values and no
// typing to take back.
#include "keys_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/model/title_text.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace {

using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

class CaptureKeys : public fixtures::KeysTest {};

TEST_F(CaptureKeys, ACapturedItemsEditorHoldsItsValuesAndNoTypingToUndo) {
    const std::string task =
        create_in("inbox", DocumentKind::Task, "water the plants", {{std::string(field::body), "by the window"}});
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    scene->selection.set(task);
    ASSERT_TRUE(run_until([&] { return shown("item_title") && shown("quick_capture"); }));
    GtkWidget* title = widget("item_title");
    GtkWidget* notes = widget("item_body");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title) && notes);
    GtkTextBuffer* notes_text = notes_buffer(notes);
    ASSERT_NE(notes_text, nullptr) << "the notes area edits through a text view";
    const X11Input input;
    input.focus(surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    // What the opening queued, such as where the keyboard goes, has run.
    ASSERT_TRUE(keys_settled(input));

    // Typing in the open item's title and notes, as a person does.
    ASSERT_TRUE(click_into(title));
    input.press_keys({"End"});
    type(input, " now");
    ASSERT_TRUE(click_into(notes));
    input.press_keys({"Control_L", "End"});
    type(input, " too");
    ASSERT_TRUE(keys_settled(input));
    ASSERT_TRUE(run_until([&] {
        return held(task).get(field::title) == "water the plants now" && held(task).get(field::body) == "by the window too";
    })) << held(task).get(field::title) << " / " << held(task).get(field::body);

    ASSERT_TRUE(click_into(widget("quick_capture")));
    type(input, "call the garage");
    input.press_keys({"Return"});
    ASSERT_TRUE(keys_settled(input));
    ASSERT_TRUE(run_until([&] { return scene->selection.get_untracked() && scene->selection.get_untracked() != task; }));
    const std::string captured = *scene->selection.get_untracked();
    EXPECT_EQ(held(captured).get(field::title), "call the garage");
    EXPECT_EQ(widget("item_title"), title) << "the same field, given the new item";
    EXPECT_TRUE(shown("item_title"));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "call the garage");
    EXPECT_EQ(text_of(notes_text), "") << "the new item has no notes";
    EXPECT_FALSE(gtk_text_buffer_get_can_undo(notes_text)) << "the notes keep no typing of the item before";

    // Ctrl+Z in the new item's title has nothing to take back.
    ASSERT_TRUE(click_into(title));
    input.press_keys({"Control_L", "z"});
    ASSERT_TRUE(keys_settled(input));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "call the garage");
    EXPECT_EQ(text_of(notes_text), "");
    EXPECT_EQ(held(captured).get(field::title), "call the garage");
    EXPECT_EQ(held(task).get(field::title), "water the plants now") << "nor does it reach the item before";
    EXPECT_EQ(held(task).get(field::body), "by the window too");
}


// Lines pasted into a title with Ctrl+V: the field shows them as the one
// line the item keeps, words apart, the cursor where the paste ended, and
// the next keys work on that text.
TEST_F(CaptureKeys, PastedLinesBecomeOneLineWithTheCursorWhereThePasteEnded) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Alpha");
    const X11Input input;
    open_with_keyboard(task, "item_title", input);
    if (HasFatalFailure()) return;

    struct Case {
        const char* name;
        const char* field;
        std::vector<std::string> before_paste;  // keys that place the cursor
        std::string pasted;
        std::string shown;
        long cursor;  // in characters
    };
    const std::vector<Case> cases = {
        {"into the empty capture field", "quick_capture", {"End"}, "AA\nBB\tCC", "AA BB CC", 8},
        {"after a title ending in the letter the paste ends in", "item_title", {"End"}, " line\r\nbeta", "Alpha line beta", 15},
        {"over the whole title", "item_title", {"Control_L", "a"}, "AA\nBB\tCC", "AA BB CC", 8},
        {"before the title", "item_title", {"Home"}, "one\ttwo\n", "one two AA BB CC", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtkWidget* field = widget(c.field);
        ASSERT_TRUE(field && GTK_IS_EDITABLE(field));
        ASSERT_TRUE(click_into(field));
        input.press_keys(c.before_paste);
        gdk_clipboard_set_text(gtk_widget_get_clipboard(window), c.pasted.c_str());
        input.press_keys({"Control_L", "v"});
        ASSERT_TRUE(keys_settled(input));
        GtkEditable* editable = GTK_EDITABLE(field);
        ASSERT_TRUE(run_until([&] { return gtk_editable_get_text(editable) == c.shown; })) << gtk_editable_get_text(editable);
        EXPECT_EQ(gtk_editable_get_position(editable), c.cursor);
        if (std::string(c.field) == "item_title") {
            EXPECT_EQ(held(task).get(field::title), c.shown);
        }
        // Ctrl+A takes the whole text at once.
        input.press_keys({"Control_L", "a"});
        ASSERT_TRUE(keys_settled(input));
        int start = -1, end = -1;
        EXPECT_TRUE(gtk_editable_get_selection_bounds(editable, &start, &end));
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, g_utf8_strlen(c.shown.c_str(), -1));
    }
    // Enter captures what the field shows.
    ASSERT_TRUE(click_into(widget("quick_capture")));
    input.press_keys({"Return"});
    ASSERT_TRUE(keys_settled(input));
    ASSERT_TRUE(run_until([&] { return scene->selection.get_untracked() != task; }));
    EXPECT_EQ(held(*scene->selection.get_untracked()).get(field::title), "AA BB CC");
}

// A capture pasted past a title's limit is cut as a title is, and says so
// under the field as the title field does, until it is captured.
TEST_F(CaptureKeys, ACaptureCutAtTheTitlesLimitSaysSo) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Alpha");
    const X11Input input;
    open_with_keyboard(task, "item_title", input);
    if (HasFatalFailure()) return;
    GtkWidget* field = widget("quick_capture");
    ASSERT_TRUE(field && GTK_IS_EDITABLE(field));
    ASSERT_TRUE(click_into(field));
    gdk_clipboard_set_text(gtk_widget_get_clipboard(window), std::string(max_title_bytes + 100, 'c').c_str());
    input.press_keys({"Control_L", "v"});
    ASSERT_TRUE(keys_settled(input));
    const std::string kept(max_title_bytes, 'c');
    ASSERT_TRUE(run_until([&] { return gtk_editable_get_text(GTK_EDITABLE(field)) == kept; }));
    ASSERT_TRUE(run_until([&] { return shown("capture_limit"); })) << "the cut is told";
    GtkWidget* note = widget("capture_limit");
    ASSERT_TRUE(GTK_IS_LABEL(note));
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(note))).find("4,096"), std::string::npos)
        << gtk_label_get_text(GTK_LABEL(note));

    input.press_keys({"Return"});
    ASSERT_TRUE(keys_settled(input));
    ASSERT_TRUE(run_until([&] { return scene->selection.get_untracked() != task; }));
    EXPECT_EQ(held(*scene->selection.get_untracked()).get(field::title), kept);
    EXPECT_TRUE(run_until([&] { return widget("capture_limit") == nullptr; })) << "the note goes with the captured text";
}

// A step added with a click on Add step leaves the keyboard in the step
// field, as Enter there does: the next step is typed straight after.
TEST_F(CaptureKeys, AClickOnAddStepLeavesTheKeyboardInTheStepField) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Pack");
    const X11Input input;
    open_with_keyboard(task, "add_step", input);
    if (HasFatalFailure()) return;
    const auto step_titles = [&] {
        std::vector<std::string> titles;
        for (const auto& [id, step] : scene->steps_under(task)) titles.push_back(step->get(field::title));
        std::ranges::sort(titles);
        return titles;
    };

    ASSERT_TRUE(click_into(widget("step_input")));
    type(input, "socks");
    ASSERT_TRUE(keys_settled(input));
    click_widget(widget("add_step"));
    ASSERT_TRUE(run_until([&] { return step_titles() == std::vector<std::string>{"socks"}; }));
    ASSERT_TRUE(keys_settled(input));
    type(input, "boots");
    input.press_keys({"Return"});
    ASSERT_TRUE(keys_settled(input));
    EXPECT_TRUE(run_until([&] { return step_titles() == std::vector<std::string>{"boots", "socks"}; }))
        << testing::PrintToString(step_titles());
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    EXPECT_TRUE(focus && gtk_widget_is_ancestor(focus, widget("step_input"))) << "Enter keeps the keyboard in the field";
}

} // namespace
} // namespace ostrel
