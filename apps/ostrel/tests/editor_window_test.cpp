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
