// The item editor in a real GTK window: a person's typing, switching and
// clicking on the native widgets ends in the stored document.
#include "window_fixture.hpp"

#include <ostrel/views/details_pane.hpp>

namespace ostrel {
namespace {

using namespace fixtures;

class EditorWindowTest : public WindowTest {
protected:
    std::string task;

    void SetUp() override {
        SceneTest::SetUp();
        task = create_in("inbox", DocumentKind::Task, "Water the plants");
        scene->selection.set(task);
        open_window(480, 900, [&] { return details_pane(*scene); });
    }

    bool stored_is(std::string_view field, std::string_view value) const {
        const Documents documents = stored_documents();
        const auto found = documents.find(task);
        return found != documents.end() && found->second.get(field) == value;
    }

    // The text widget an entry edits through.
    static GtkWidget* text_of(GtkWidget* entry) {
        GtkWidget* text = gtk_widget_get_first_child(entry);
        while (text && !GTK_IS_TEXT(text)) text = gtk_widget_get_next_sibling(text);
        return text;
    }

    // Undo or redo as the Edit menu's command runs it: the focused field
    // takes it when it changes its own text, else the scene's history.
    void history_command(HistoryDirection direction) {
        GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(window));
        const std::string before = focused && GTK_IS_EDITABLE(focused) ? gtk_editable_get_text(GTK_EDITABLE(focused)) : "";
        if (focused) gtk_widget_activate_action(focused, direction == HistoryDirection::Undo ? "text.undo" : "text.redo", nullptr);
        kuv::drain_effects();
        const bool took = focused && GTK_IS_EDITABLE(focused) && before != gtk_editable_get_text(GTK_EDITABLE(focused));
        if (!took) (void)scene->replay(direction);
        kuv::drain_effects();
    }
};

TEST_F(EditorWindowTest, TypingSwitchingAndTrashingOnTheNativeWidgetsReachTheStore) {
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title));
    gtk_editable_set_text(GTK_EDITABLE(title), "Water the ferns");
    EXPECT_TRUE(run_until([&] { return stored_is("title", "Water the ferns"); }));

    GtkWidget* star = widget("item_star");
    ASSERT_TRUE(star && GTK_IS_SWITCH(star));
    gtk_switch_set_active(GTK_SWITCH(star), TRUE);
    EXPECT_TRUE(run_until([&] { return stored_is("star", "1"); }));

    GtkWidget* trash = widget("item_trash");
    ASSERT_TRUE(trash && GTK_IS_BUTTON(trash));
    g_signal_emit_by_name(trash, "clicked");
    EXPECT_TRUE(run_until([&] { return stored_is("trash", "1"); }));
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_FALSE(shown("item_title")) << "the editor closed";
}

// Switching between items of different states shows each one's values in
// the same native widgets at once, read back from the widgets: no switch
// keeps the state of the item shown before.
TEST_F(EditorWindowTest, SwitchingItemsShowsEachOnesValuesInTheSameWidgets) {
    const std::string starred =
        create_in("inbox", DocumentKind::Task, "Starred and done", {{"star", "1"}, {"done", "1"}});
    const std::string note = create_in("notes", DocumentKind::Note, "A starred note", {{"star", "1"}});
    GtkWidget* const star = widget("item_star");
    ASSERT_TRUE(star && GTK_IS_SWITCH(star));
    struct Shown {
        std::string id;
        std::string title;
        bool star;
        std::optional<bool> done;  // none: a note, which has no such switch
    };
    const std::vector<Shown> visits = {
        {starred, "Starred and done", true, true}, {task, "Water the plants", false, false},
        {note, "A starred note", true, std::nullopt}, {starred, "Starred and done", true, true},
        {task, "Water the plants", false, false},
    };
    for (const Shown& visit : visits) {
        SCOPED_TRACE(visit.title);
        scene->selection.set(visit.id);
        kuv::drain_effects();
        EXPECT_EQ(widget("item_star"), star) << "the same switch";
        GtkWidget* title = widget("item_title");
        ASSERT_TRUE(title && GTK_IS_EDITABLE(title));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), visit.title.c_str());
        EXPECT_EQ(gtk_switch_get_active(GTK_SWITCH(star)) != FALSE, visit.star);
        GtkWidget* done = widget("item_done");
        ASSERT_EQ(done != nullptr, visit.done.has_value());
        if (done) {
            EXPECT_EQ(gtk_switch_get_active(GTK_SWITCH(done)) != FALSE, *visit.done);
        }
    }
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title);
    // Laid out as the program does after each turn of its loop.
    EXPECT_TRUE(run_until([&] {
        kuv::tree::layout_if_needed();
        return gtk_widget_get_width(title) > gtk_widget_get_width(window) / 2;
    })) << "the title field keeps the row's width";
    EXPECT_TRUE(stored_is("star", "")) << "showing other items wrote nothing into this one";
    EXPECT_TRUE(stored_is("title", "Water the plants"));

    gtk_switch_set_active(GTK_SWITCH(star), TRUE);
    EXPECT_TRUE(run_until([&] { return stored_is("star", "1"); })) << "the switch now writes the item it shows";
}

// The title field's own Undo takes back nothing: what was typed for one
// item is never undone into another, even one whose title reads the same
// (the scene's history holds the typing, with the item it belongs to).
TEST_F(EditorWindowTest, TypingInOneItemsTitleIsNotUndoneInTheNextOnes) {
    const std::string twin = create_in("inbox", DocumentKind::Task, "Water the plants now");
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title));
    int end = -1;
    gtk_editable_insert_text(GTK_EDITABLE(title), " now", -1, &end);
    ASSERT_TRUE(run_until([&] { return stored_is("title", "Water the plants now"); }));

    scene->selection.set(twin);
    kuv::drain_effects();
    title = widget("item_title");
    ASSERT_TRUE(title);
    GtkWidget* text = text_of(title);
    ASSERT_NE(text, nullptr) << "an entry edits through its text child";
    gtk_widget_activate_action(text, "text.undo", nullptr);
    kuv::drain_effects();
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "Water the plants now");
    const Documents documents = stored_documents();
    EXPECT_EQ(documents.at(twin).get("title"), "Water the plants now");
}

// A capture opens its item in the fields that showed the item before:
// they hold the new item's values, and neither has a typing history to
// take back into it.
TEST_F(EditorWindowTest, ACapturedItemsFieldsHoldItsValuesAndNoTypingHistory) {
    GtkWidget* title = widget("item_title");
    GtkWidget* body = widget("item_body");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title) && body);
    GtkWidget* body_view = body;
    while (body_view && !GTK_IS_TEXT_VIEW(body_view)) body_view = gtk_widget_get_first_child(body_view);
    ASSERT_NE(body_view, nullptr) << "the notes area is a text view";
    GtkTextBuffer* body_text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(body_view));
    int end = static_cast<int>(std::string("Water the plants").size());
    gtk_editable_insert_text(GTK_EDITABLE(title), " now", -1, &end);
    gtk_text_buffer_insert_at_cursor(body_text, "By the window", -1);
    ASSERT_TRUE(run_until([&] { return stored_is("title", "Water the plants now") && stored_is("body", "By the window"); }));

    scene->create_item(DocumentKind::Task, "Call the garage");
    kuv::drain_effects();
    ASSERT_NE(scene->selection.get_untracked(), task);
    EXPECT_EQ(widget("item_title"), title) << "the same field";
    EXPECT_TRUE(shown("item_title"));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "Call the garage");
    const auto shown_body = [&] {
        GtkTextIter start, finish;
        gtk_text_buffer_get_bounds(body_text, &start, &finish);
        g_autofree char* text = gtk_text_buffer_get_text(body_text, &start, &finish, FALSE);
        return std::string(text);
    };
    EXPECT_EQ(shown_body(), "");
    EXPECT_FALSE(gtk_text_buffer_get_can_undo(body_text)) << "the notes keep no history of the item before";

    gtk_widget_activate_action(text_of(title), "text.undo", nullptr);
    gtk_widget_activate_action(body_view, "text.undo", nullptr);
    kuv::drain_effects();
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "Call the garage") << "nothing to undo in the title";
    EXPECT_EQ(shown_body(), "");
    EXPECT_TRUE(stored_is("title", "Water the plants now"));
    EXPECT_TRUE(stored_is("body", "By the window"));
}

// The colour drop-down shows each item's own colour, Iris for an item
// without one, and a choice of what it shows is written.
TEST_F(EditorWindowTest, TheColourDropDownShowsIrisForAnItemWithoutColour) {
    const std::string rosy = create_in("inbox", DocumentKind::Task, "Rosy", {{"color", "rose"}});
    scene->selection.set(rosy);
    kuv::drain_effects();
    GtkWidget* chooser = widget("item_color");
    ASSERT_TRUE(chooser && GTK_IS_DROP_DOWN(chooser));
    EXPECT_TRUE(run_until([&] { return gtk_drop_down_get_selected(GTK_DROP_DOWN(chooser)) == 2; })) << "Rose";

    scene->selection.set(task);
    kuv::drain_effects();
    EXPECT_TRUE(run_until([&] { return gtk_drop_down_get_selected(GTK_DROP_DOWN(chooser)) == 0; }))
        << "Iris, not the Rose of the item before: " << gtk_drop_down_get_selected(GTK_DROP_DOWN(chooser));
    gtk_drop_down_set_selected(GTK_DROP_DOWN(chooser), 2);
    EXPECT_TRUE(run_until([&] { return stored_is("color", "rose"); }));
}

// Typing and item edits mixed: undo takes them back latest first and redo
// puts them back in the order they were made, each shown in the widgets:
// the title field keeps no typing history beside the scene's.
TEST_F(EditorWindowTest, RedoIsTheMirrorOfUndoWhenTypingAndItemEditsAreMixed) {
    GtkWidget* title = widget("item_title");
    GtkWidget* star = widget("item_star");
    ASSERT_TRUE(title && star);
    gtk_widget_grab_focus(title);
    int end = static_cast<int>(std::string("Water the plants").size());
    gtk_editable_insert_text(GTK_EDITABLE(title), " now", -1, &end);
    gtk_switch_set_active(GTK_SWITCH(star), TRUE);
    ASSERT_TRUE(run_until([&] { return stored_is("star", "1"); }));
    gtk_widget_grab_focus(title);
    gtk_editable_insert_text(GTK_EDITABLE(title), " please", -1, &end);
    ASSERT_TRUE(run_until([&] { return stored_is("title", "Water the plants now please"); }));

    struct Shown {
        const char* title;
        bool star;
    };
    const auto shows = [&](const Shown& state) {
        return run_until([&] {
            return stored_is("title", state.title) && stored_is("star", state.star ? "1" : "0") &&
                   std::string(gtk_editable_get_text(GTK_EDITABLE(title))) == state.title &&
                   (gtk_switch_get_active(GTK_SWITCH(star)) != FALSE) == state.star;
        });
    };
    const std::vector<Shown> undone = {
        {"Water the plants now", true}, {"Water the plants now", false}, {"Water the plants", false}};
    for (const Shown& state : undone) {
        SCOPED_TRACE(std::string("undo to ") + state.title);
        gtk_widget_grab_focus(title);
        history_command(HistoryDirection::Undo);
        EXPECT_TRUE(shows(state));
    }
    const std::vector<Shown> redone = {
        {"Water the plants now", false}, {"Water the plants now", true}, {"Water the plants now please", true}};
    for (const Shown& state : redone) {
        SCOPED_TRACE(std::string("redo to ") + state.title);
        gtk_widget_grab_focus(title);
        history_command(HistoryDirection::Redo);
        EXPECT_TRUE(shows(state));
    }
}

// A paste into the title takes its lines as one, without control
// characters: the field shows what is stored.
TEST_F(EditorWindowTest, APasteIntoTheTitleTakesItsLinesAsOneWithoutControlCharacters) {
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title);
    gtk_widget_grab_focus(title);
    // As a paste inserts it at the cursor.
    int end = static_cast<int>(std::string("Water the plants").size());
    gtk_editable_insert_text(GTK_EDITABLE(title), " and\tthe\x07 ferns\nsecond line\n", -1, &end);
    const std::string taken = "Water the plants and the ferns second line ";
    EXPECT_TRUE(run_until([&] { return stored_is("title", taken); }));
    // Once GTK has made the change, the field shows what was taken of it.
    EXPECT_TRUE(run_until([&] { return gtk_editable_get_text(GTK_EDITABLE(title)) == taken; }))
        << gtk_editable_get_text(GTK_EDITABLE(title));
}

// Past the title's limit nothing more goes in: the field shows what is
// stored, a note names the limit, and a change that fits clears it.
TEST_F(EditorWindowTest, TheTitleRefusesTextPastItsLimitAndSaysTheLimit) {
    const std::string near_full(4090, 'x');
    scene->edit_field(task, "title", near_full);
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title);
    ASSERT_TRUE(run_until([&] { return gtk_editable_get_text(GTK_EDITABLE(title)) == near_full; }));
    EXPECT_EQ(widget("title_limit"), nullptr);

    gtk_widget_grab_focus(title);
    int end = static_cast<int>(near_full.size());
    gtk_editable_insert_text(GTK_EDITABLE(title), "0123456789", -1, &end);
    const std::string full = near_full + "012345";
    EXPECT_TRUE(run_until([&] { return gtk_editable_get_text(GTK_EDITABLE(title)) == full; }));
    EXPECT_TRUE(stored_is("title", full));
    EXPECT_TRUE(scene->error.get_untracked().empty()) << scene->error.get_untracked();
    GtkWidget* note = widget("title_limit");
    ASSERT_TRUE(note && GTK_IS_LABEL(note));
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(note); }));
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(note))).find("4,096"), std::string::npos)
        << gtk_label_get_text(GTK_LABEL(note));

    gtk_editable_delete_text(GTK_EDITABLE(title), 0, 1);
    EXPECT_TRUE(run_until([&] { return stored_is("title", full.substr(1)); }));
    EXPECT_TRUE(run_until([&] { return widget("title_limit") == nullptr; })) << "a change that fits clears the note";

    const std::string other = create_in("inbox", DocumentKind::Task, "Other");
    scene->selection.set(other);
    kuv::drain_effects();
    scene->selection.set(task);
    kuv::drain_effects();
    title = widget("item_title");
    ASSERT_TRUE(title);
    EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(title)), full.substr(1)) << "what was shown is what was kept";

    end = static_cast<int>(full.size()) - 1;
    gtk_editable_insert_text(GTK_EDITABLE(title), "0123", -1, &end);
    ASSERT_TRUE(run_until([&] { return widget("title_limit") != nullptr; }));
    scene->selection.set(other);
    kuv::drain_effects();
    EXPECT_TRUE(run_until([&] { return widget("title_limit") == nullptr; })) << "the note belongs to the item it was for";
}

// Tabbing through the form passes the notes area without writing into it.
TEST_F(EditorWindowTest, TheNotesAreaLetsTabMoveOnInsteadOfTypingATab) {
    GtkWidget* notes = widget("item_body");
    ASSERT_NE(notes, nullptr);
    GtkWidget* view = notes;
    while (view && !GTK_IS_TEXT_VIEW(view)) view = gtk_widget_get_first_child(view);
    ASSERT_NE(view, nullptr) << "the notes area is a text view";
    EXPECT_FALSE(gtk_text_view_get_accepts_tab(GTK_TEXT_VIEW(view)));
    EXPECT_TRUE(gtk_text_view_get_editable(GTK_TEXT_VIEW(view))) << "it still takes the notes";
}

// An empty notes area looks like a place for a few lines of notes, not a
// one-line field.
TEST_F(EditorWindowTest, TheEmptyNotesAreaHasRoomForThreeLines) {
    GtkWidget* notes = widget("item_body");
    ASSERT_NE(notes, nullptr);
    PangoLayout* layout = gtk_widget_create_pango_layout(notes, "Ag");
    int width = 0, line = 0;
    pango_layout_get_pixel_size(layout, &width, &line);
    g_object_unref(layout);
    ASSERT_GT(line, 0);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_height(notes) >= 3 * line; }))
        << gtk_widget_get_height(notes) << " px for lines of " << line << " px";
}

} // namespace
} // namespace ostrel
