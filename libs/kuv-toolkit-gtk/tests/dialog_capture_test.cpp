// A dialog is pictured as it shows (its sheet when it has one) and only
// once it was shown; a capture waits until its opening has settled.
#include "draw/dialog_capture.hpp"
#include "draw/paint_checkpoint.hpp"
#include "gtk_fixture.hpp"
#include "png_picture.hpp"
#include "shell/presented_dialogs.hpp"

#include <chrono>

namespace {

using kuv::gtk::draw::capture_dialog;
using kuv::gtk::draw::paint_target;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::Picture;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

// A capture without a scale is as large as what the widget draws: these
// draw all of their size.
GtkWidget* filled_area(int width, int height) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, width, height);
    // The callback fills whatever size it is given, so the area drawn equals the size requested
    // above and the tests can compare picture sizes exactly.
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(area),
        [](GtkDrawingArea*, cairo_t* cr, int w, int h, gpointer) {
            cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_fill(cr);
        },
        nullptr, nullptr);
    return area;
}

// Fixture with an undecorated 240 by 160 window and a fixed container as its content. The window
// is built but not shown, so a test can look at the state before presenting it.
class DialogCapture : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // A fatal failure in the base setup returns only from that function, so it has to be
        // checked here. The dialog then stays null, which TearDown allows for.
        if (HasFatalFailure()) return;
        dialog = gtk_window_new();
        // Without decorations the window has no title bar of its own that would add to the
        // expected 240 by 160.
        gtk_window_set_decorated(GTK_WINDOW(dialog), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(dialog), 240, 160);
        content = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(dialog), content);
    }
    void TearDown() override {
        if (dialog) gtk_window_destroy(GTK_WINDOW(dialog));
    }
    void present() {
        gtk_window_present(GTK_WINDOW(dialog));
        // Being mapped is not enough: the width is awaited too, because the size checks need the
        // final allocation.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(dialog) && gtk_widget_get_width(dialog) >= 240; }));
    }
    static std::pair<int, int> size_of(const std::vector<std::uint8_t>& png) {
        const Picture picture(png);
        return picture.valid() ? std::pair(picture.width(), picture.height()) : std::pair(0, 0);
    }

    GtkWidget* dialog = nullptr;
    GtkWidget* content = nullptr;
};

TEST_F(DialogCapture, ADialogIsReadyForCaptureOnlyAfterItHasSettled) {
    // Registering ties the content to its window. The content is what the later calls are given,
    // and they find the dialog through it.
    kuv::gtk::detail::register_presented_dialog(content, GTK_WINDOW(dialog));
    EXPECT_EQ(capture_dialog(content).error(), "dialog not presented");
    EXPECT_FALSE(paint_target(content)) << "never shown";

    present();
    // A busy machine may hold the test up past the opening; the look tells
    // something only when it came within it.
    const auto opening_target = paint_target(content);
    // The clock is read after paint_target, so if the settle time has not passed now, it had not
    // passed during that call either. Only then is an empty target certain.
    if (std::chrono::steady_clock::now() - *kuv::gtk::detail::presented_dialog(content)->presented_at <
        kuv::gtk::draw::dialog_settle_time) {
        EXPECT_FALSE(opening_target) << "still opening";
    }
    // The capture itself succeeds while the dialog is still opening; it is the empty paint target
    // that tells a caller to wait.
    const auto early = capture_dialog(content);
    ASSERT_TRUE(early) << early.error();
    EXPECT_EQ(size_of(*early), std::pair(240, 160)) << "the whole dialog, not only its content";

    run_for(kuv::gtk::draw::dialog_settle_time);
    EXPECT_EQ(paint_target(content), dialog) << "a settled dialog waits for its own paint";
    // The checkpoint is polled: the first call for number 1 starts the wait and reports Pending,
    // and later calls with the same number turn Ready while the main loop runs.
    EXPECT_EQ(kuv::gtk::draw::paint_checkpoint(dialog, 1), kuv::PaintCheckpoint::Pending);
    EXPECT_TRUE(run_until([&] { return kuv::gtk::draw::paint_checkpoint(dialog, 1) == kuv::PaintCheckpoint::Ready; }));
}

TEST_F(DialogCapture, TheSheetOfADialogIsPicturedWithoutTheRest) {
    // The CSS name can be set only at construction, so the box is made with g_object_new instead
    // of gtk_box_new.
    GtkWidget* sheet = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "css-name", "sheet", nullptr));
    gtk_box_append(GTK_BOX(sheet), filled_area(120, 90));
    gtk_fixed_put(GTK_FIXED(content), sheet, 30, 20);
    kuv::gtk::detail::register_presented_dialog(content, GTK_WINDOW(dialog));
    present();
    const auto png = capture_dialog(content);
    ASSERT_TRUE(png) << png.error();
    // 120 by 90 is the size of the sheet. A picture of the window would be 240 by 160, so the
    // sheet's offset and surroundings are left out.
    EXPECT_EQ(size_of(*png), std::pair(120, 90));
}

TEST_F(DialogCapture, AWidgetOfNoDialogIsPicturedItself) {
    // Nothing is registered in this test, so the widget has no dialog record. It is then its own
    // paint target and is pictured at its own 100 by 40.
    GtkWidget* plain = filled_area(100, 40);
    gtk_fixed_put(GTK_FIXED(content), plain, 10, 10);
    present();
    EXPECT_EQ(paint_target(plain), plain);
    const auto png = capture_dialog(plain);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(size_of(*png), std::pair(100, 40));
}

TEST_F(DialogCapture, TheRecordGoesWithItsContent) {
    kuv::gtk::detail::register_presented_dialog(content, GTK_WINDOW(dialog));
    ASSERT_TRUE(kuv::gtk::detail::presented_dialog(content));
    const GtkWidget* gone = content;
    gtk_window_destroy(GTK_WINDOW(dialog));
    // TearDown destroys the dialog if the pointer is still set, so it is cleared after destroying
    // it here.
    dialog = nullptr;
    EXPECT_FALSE(kuv::gtk::detail::presented_dialog(const_cast<GtkWidget*>(gone)));
}


// Captures of two windows asked in turn each wait for their own window's
// paint; neither withdraws the other's wait.
TEST_F(DialogCapture, CapturesOfTwoWindowsWaitSideBySide) {
    present();
    // This window is not part of the fixture, so the test destroys it itself.
    GtkWidget* other = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(other), 120, 80);
    gtk_window_present(GTK_WINDOW(other));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(other); }));

    using kuv::gtk::draw::paint_checkpoint;
    // Both waits are started before the main loop runs again, so they are pending at the same
    // time.
    EXPECT_EQ(paint_checkpoint(dialog, 7), kuv::PaintCheckpoint::Pending);
    EXPECT_EQ(paint_checkpoint(other, 8), kuv::PaintCheckpoint::Pending);
    EXPECT_TRUE(run_until([&] {
        // Both results are stored before they are combined. Written as one && expression, the
        // second window would not be asked until the first was ready.
        const bool first = paint_checkpoint(dialog, 7) == kuv::PaintCheckpoint::Ready;
        const bool second = paint_checkpoint(other, 8) == kuv::PaintCheckpoint::Ready;
        return first && second;
    }));
    gtk_window_destroy(GTK_WINDOW(other));
    EXPECT_EQ(paint_checkpoint(dialog, 7), kuv::PaintCheckpoint::Ready) << "a window gone leaves the others' alone";
}

} // namespace
