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
    EXPECT_FALSE(kuv::tree::find_by_element_id("item_title")) << "the editor closed";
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

// A focused field's Ctrl+Z goes to the widget's own typing first: what was
// typed for one item is never undone into another, even one whose title
// reads the same.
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
    GtkWidget* text = gtk_widget_get_first_child(title);
    while (text && !GTK_IS_TEXT(text)) text = gtk_widget_get_next_sibling(text);
    ASSERT_NE(text, nullptr) << "an entry edits through its text child";
    gtk_widget_activate_action(text, "text.undo", nullptr);
    kuv::drain_effects();
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(title)), "Water the plants now");
    const Documents documents = stored_documents();
    EXPECT_EQ(documents.at(twin).get("title"), "Water the plants now");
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
