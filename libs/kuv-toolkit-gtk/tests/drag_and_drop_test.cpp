// Drag and drop between two widgets of a window, driven by the pointer
// through the X server: the drop target receives the whole transfer
// payload; a target that refuses the offer or a source without a payload
// moves nothing.
#include "dnd/drag_and_drop.hpp"
#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <optional>
#include <vector>

namespace drag_and_drop_test {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
using kuv::gtk::testing::take_input;
namespace dnd = kuv::gtk::dnd;

kuv::TransferPayload two_items() {
    return {{kuv::TransferItem{{{"text/plain", kuv::SharedBytes::copy_of("first")},
                                {"text/html", kuv::SharedBytes::copy_of("<b>first</b>")}}},
             kuv::TransferItem{{{"text/plain", kuv::SharedBytes::copy_of("second")}}}}};
}

// A window with a source square on the left and a target square on the right.
class DragAndDrop : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        const auto squares = kuv::gtk::testing::two_squares("drag me", "drop here");
        window = squares.window;
        source = squares.left;
        target = squares.right;
    }
    void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }

    void present() {
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(target) && gtk_widget_get_width(target) == 100; }));
        ASSERT_TRUE(take_input(window));
    }
    // Presses on the source, moves in steps to the target and lets go there.
    void drag_across() {
        const kuv::gtk::testing::X11Input input;
        const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
        input.move_to(xid, 60, 60);
        ASSERT_TRUE(take_input(window));
        input.press();
        ASSERT_TRUE(take_input(window));
        for (int x = 70; x <= 240; x += 10) {
            input.move_to(xid, x, 60);
            ASSERT_TRUE(take_input(window));
        }
        // The target's answer to the last position crosses the server too.
        ASSERT_TRUE(take_input(window));
        input.release();
    }

    GtkWidget* window = nullptr;
    GtkWidget* source = nullptr;
    GtkWidget* target = nullptr;
};

TEST_F(DragAndDrop, TheDropReceivesEveryItemOfThePayload) {
    std::vector<std::pair<double, double>> starts;
    dnd::attach_drag_source(source, [&](double x, double y) -> std::optional<kuv::TransferPayload> {
        starts.emplace_back(x, y);
        return two_items();
    });
    std::optional<kuv::DropEvent> dropped;
    int entered = 0;
    kuv::DropTarget accepting([&](kuv::DropEvent event) {
        dropped = std::move(event);
        return kuv::drop_copy;
    });
    accepting.accepted_types = {"text/plain"};
    accepting.on_enter = [&](const kuv::DragOffer& offer) {
        ++entered;
        EXPECT_TRUE(offer.from_this_app);
        EXPECT_EQ(offer.operations, std::vector<std::uint8_t>{kuv::drop_copy});
    };
    dnd::connect_drop_target(target, accepting);
    present();
    drag_across();
    ASSERT_TRUE(run_until([&] { return dropped.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(dropped->items, two_items().items);
    EXPECT_TRUE(dropped->from_this_app);
    EXPECT_GT(dropped->x, 0);
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_NEAR(starts[0].first, 50, 2);
    EXPECT_GE(entered, 1);
}

TEST_F(DragAndDrop, ARefusingTargetOrASourceWithoutPayloadMovesNothing) {
    bool dropped = false;
    kuv::DropTarget refusing([&](kuv::DropEvent) {
        dropped = true;
        return kuv::drop_copy;
    });
    int offered = 0;
    refusing.predicate = [&](const kuv::DragOffer&) {
        ++offered;
        return kuv::drop_none;
    };
    dnd::attach_drag_source(source, [](double, double) -> std::optional<kuv::TransferPayload> { return two_items(); });
    dnd::connect_drop_target(target, refusing);
    present();
    drag_across();
    EXPECT_TRUE(run_until([&] { return offered >= 1; })) << "the drag never reached the target";
    run_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(dropped);

    // Set again: the earlier controllers go, so the new ones alone decide.
    int asked = 0;
    dnd::attach_drag_source(source, [&](double, double) -> std::optional<kuv::TransferPayload> {
        ++asked;
        return std::nullopt;
    });
    kuv::DropTarget accepting([&](kuv::DropEvent) {
        dropped = true;
        return kuv::drop_copy;
    });
    accepting.accepted_types = {"text/plain"};
    dnd::connect_drop_target(target, accepting);
    drag_across();
    EXPECT_TRUE(run_until([&] { return asked >= 1; }));
    run_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(dropped);
}

// The drag source the payload source put on the widget.
GtkDragSource* drag_source_of(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkDragSource* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        GObject* controller = G_OBJECT(g_list_model_get_item(controllers, i));
        if (GTK_IS_DRAG_SOURCE(controller)) found = GTK_DRAG_SOURCE(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// A drop bigger than the target takes, or one whose data is not in within
// its time, ends the drag with no action and never reaches the handler.
TEST_F(DragAndDrop, ADropOverItsSizeOrTimeLimitEndsTheDragWithoutReachingTheHandler) {
    dnd::attach_drag_source(source, [](double, double) -> std::optional<kuv::TransferPayload> { return two_items(); });
    GtkDragSource* drag = drag_source_of(source);
    ASSERT_NE(drag, nullptr);
    int ended = 0;
    g_signal_connect_swapped(drag, "drag-end", G_CALLBACK(+[](int* count) { ++*count; }), &ended);
    present();
    const struct {
        const char* limit;
        dnd::DropLimits limits;
    } cases[]{
        {"size", {.max_bytes = 8}},
        {"time", {.time = std::chrono::milliseconds(0)}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.limit);
        bool dropped = false;
        int entered = 0;
        kuv::DropTarget limited([&](kuv::DropEvent) {
            dropped = true;
            return kuv::drop_copy;
        });
        limited.accepted_types = {"text/plain"};
        limited.on_enter = [&](const kuv::DragOffer&) { ++entered; };
        dnd::connect_drop_target(target, limited, step.limits);
        const int before = ended;
        drag_across();
        ASSERT_TRUE(run_until([&] { return ended > before; }, std::chrono::seconds(60))) << "the drag never ended";
        EXPECT_GE(entered, 1) << "the drag never reached the target";
        EXPECT_FALSE(dropped);
    }
}

TEST(DropPayload, TheTransferBlockDecodesAndOtherTypesBecomeOneItem) {
    const auto block = two_items().encode();
    ASSERT_TRUE(block);
    EXPECT_EQ(dnd::payload_of(kuv::transfer_mime_type, *block), two_items());
    EXPECT_EQ(dnd::payload_of(kuv::transfer_mime_type, {1, 2, 3}), std::nullopt);
    const auto text = dnd::payload_of("text/plain", {'h', 'i'});
    ASSERT_TRUE(text);
    ASSERT_EQ(text->items.size(), 1U);
    ASSERT_EQ(text->items[0].representations.size(), 1U);
    EXPECT_EQ(text->items[0].representations[0].mime_type, "text/plain");
    EXPECT_EQ(text->items[0].representations[0].data.text(), "hi");
}

} // namespace drag_and_drop_test
