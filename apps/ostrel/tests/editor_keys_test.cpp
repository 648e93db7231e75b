// The item editor in the planner's window with real keys and clicks through
// the X server: notes that could not be saved stay with their item.
#include "keys_fixture.hpp"
#include "shown_widgets.hpp"
#include "test_ids.hpp"

#include <ostrel/model/fields.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

using namespace fixtures;

class EditorKeys : public KeysTest {
protected:
    // The "Keep this version" button under the version that reads the text.
    GtkWidget* keep_button(const std::string& version) {
        GtkWidget* button = nullptr;
        const bool placed = run_until([&] {
            find_widget(window, [&](GtkWidget* at) {
                GtkWidget* next = GTK_IS_LABEL(at) && gtk_label_get_text(GTK_LABEL(at)) == version ? gtk_widget_get_next_sibling(at) : nullptr;
                button = next ? find_widget(next, [](GtkWidget* w) { return GTK_IS_BUTTON(w); }) : nullptr;
                return button != nullptr;
            });
            return button && takes_pointer_at_middle(button);
        });
        if (!placed) ADD_FAILURE() << "no button keeps " << version;
        return placed ? button : nullptr;
    }
};

// Notes pasted past what an item can hold are not saved: they stay in their
// own item, every other item shows its own notes and saves only its own
// typing, and the unsaved notes are there again when their item is opened,
// with a note that names the limit, until they are discarded.
TEST_F(EditorKeys, NotesThatCouldNotBeSavedStayWithTheirItem) {
    const std::string first = create_in("inbox", DocumentKind::Task, "alpha");
    const std::string second = create_in("inbox", DocumentKind::Task, "bravo");
    const X11Input input;
    open_with_keyboard(first, "item_body", input);
    if (HasFatalFailure()) return;
    GtkWidget* notes = widget("item_body");
    GtkTextBuffer* buffer = notes_buffer(notes);
    ASSERT_NE(buffer, nullptr);

    std::string pasted;
    while (pasted.size() <= max_body_bytes) pasted += "a line of the notes that is far too long to keep in one item\n";
    ASSERT_TRUE(click_into(notes));
    gdk_clipboard_set_text(gtk_widget_get_clipboard(window), pasted.c_str());
    input.press_keys({"Control_L", "v"});
    ASSERT_TRUE(keys_settled(input));
    ASSERT_TRUE(run_until([&] { return text_of(buffer) == pasted; }));
    EXPECT_EQ(held(first).get(field::body), "");
    ASSERT_TRUE(run_until([&] { return shown("notes_unsaved"); })) << "the limit is told when it is hit";
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(widget("notes_unsaved")))).find("262,144"), std::string::npos);

    click_row("bravo", second);
    ASSERT_TRUE(run_until([&] { return text_of(buffer).empty(); })) << "the other item shows its own notes";
    EXPECT_FALSE(shown("notes_unsaved"));
    ASSERT_TRUE(click_into(notes));
    type(input, "ok");
    ASSERT_TRUE(keys_settled(input));
    EXPECT_TRUE(run_until([&] { return held(second).get(field::body) == "ok"; })) << "typing there saves its own notes";
    EXPECT_EQ(held(first).get(field::body), "");

    click_row("alpha", first);
    EXPECT_TRUE(run_until([&] { return text_of(buffer) == pasted; })) << "the unsaved notes are back with their item";
    ASSERT_TRUE(run_until([&] { return shown("discard_notes"); }));
    click_widget(widget("discard_notes"));
    EXPECT_TRUE(run_until([&] { return text_of(buffer).empty() && !shown("notes_unsaved"); }))
        << "discarded, the saved notes show again";
    EXPECT_EQ(held(first).get(field::body), "");
    EXPECT_EQ(held(second).get(field::body), "ok");
}

// After a version is kept, its buttons are gone and the keyboard is in the
// field it was kept for, with nothing selected: the next key adds to the
// text, it does not replace it.
TEST_F(EditorKeys, AfterAVersionIsKeptTheNextKeyAddsToItsField) {
    struct Case {
        const char* field;
        const char* element_id;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"title", "item_title", {{actor_b, "Plan the holiday"}, {actor_c, "Book the trip"}}, "Book the trip"},
        {"body", "item_body", {{actor_b, "Pack light"}, {actor_c, "Pack the tent"}}, "Pack the tent"},
    };
    const std::string task = create_in("inbox", DocumentKind::Task, "Plan the trip", {{std::string(field::body), "Pack"}});
    const X11Input input;
    open_with_keyboard(task, "item_title", input);
    if (HasFatalFailure()) return;
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title));
    GtkTextBuffer* notes = notes_buffer(widget("item_body"));
    ASSERT_NE(notes, nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        merge_from_devices(task, c.field, c.edits);
        GtkWidget* keep = keep_button(c.kept);
        ASSERT_TRUE(keep);
        click_widget(keep);
        ASSERT_TRUE(run_until([&] { return held(task).versions(c.field).size() == 1; })) << "the click kept the version";
        const auto in_field_with_nothing_selected = [&] {
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
            return focus && gtk_widget_is_ancestor(focus, widget(c.element_id)) &&
                   !gtk_editable_get_selection_bounds(GTK_EDITABLE(title), nullptr, nullptr) &&
                   !gtk_text_buffer_get_has_selection(notes);
        };
        ASSERT_TRUE(run_until(in_field_with_nothing_selected))
            << "the keyboard is on " << G_OBJECT_TYPE_NAME(gtk_root_get_focus(GTK_ROOT(window))) << ", the title "
            << (gtk_editable_get_selection_bounds(GTK_EDITABLE(title), nullptr, nullptr) ? "selected" : "not selected");
        ASSERT_TRUE(keys_settled(input));
        EXPECT_TRUE(in_field_with_nothing_selected());

        type(input, "s");
        ASSERT_TRUE(keys_settled(input));
        const std::string kept = c.kept;
        EXPECT_TRUE(run_until([&] { return held(task).get(c.field).size() == kept.size() + 1; }))
            << "one key added one letter: " << held(task).get(c.field);
        if (std::string(c.field) == "title") EXPECT_EQ(held(task).get(field::title), kept + "s") << "the caret is at the end";
        else EXPECT_EQ(held(task).get(field::title), "Book the trips") << "the title kept its text";
    }
}

} // namespace
} // namespace ostrel
