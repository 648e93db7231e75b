// The item editor in the planner's window with real keys and clicks through
// the X server: notes that could not be saved stay with their item.
#include "keys_fixture.hpp"
#include "shown_widgets.hpp"

#include <ostrel/model/fields.hpp>

#include <string>

namespace ostrel {
namespace {

using namespace fixtures;

class EditorKeys : public KeysTest {};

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

} // namespace
} // namespace ostrel
