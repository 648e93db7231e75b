// Drag and drop between two widgets of a window, driven by the pointer
// through the X server: the drop target receives the whole transfer
// payload; a target that refuses the offer, a source without a payload, a
// payload over the drop's size limit or one that never comes moves nothing.
#include "dnd/drag_and_drop.hpp"
#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <memory>
#include <optional>
#include <string>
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

// Counts the drags of a source that a drop target finished, as the source
// hears it: a drag the target never finished only ends by being cancelled.
// Each drag holds a share of the count, so one that ends after the test
// gave up harms nothing.
class FinishedDrags {
public:
    explicit FinishedDrags(GtkDragSource* source) : m_source(source) {
        m_handler = g_signal_connect_data(source, "drag-begin", G_CALLBACK(&begun), new Count(m_count), &release, {});
    }
    ~FinishedDrags() { g_signal_handler_disconnect(m_source, m_handler); }
    FinishedDrags(const FinishedDrags&) = delete;
    FinishedDrags& operator=(const FinishedDrags&) = delete;

    int count() const { return *m_count; }

private:
    using Count = std::shared_ptr<int>;
    static void begun(GtkDragSource*, GdkDrag* drag, gpointer count) {
        g_signal_connect_data(drag, "dnd-finished", G_CALLBACK(&finished), new Count(*static_cast<Count*>(count)), &release,
                              {});
    }
    static void finished(GdkDrag*, gpointer count) { ++**static_cast<Count*>(count); }
    static void release(gpointer count, GClosure*) { delete static_cast<Count*>(count); }

    GtkDragSource* m_source;
    Count m_count = std::make_shared<int>(0);
    gulong m_handler = 0;
};

// A payload whose transfer block takes several reads.
kuv::TransferPayload large_payload() {
    std::string text(200000, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    return {{kuv::TransferItem{{{"text/plain", kuv::SharedBytes::copy_of(text)}}}}};
}

// A drop target on the right square that keeps what it was handed.
struct KeepingTarget {
    std::optional<kuv::DropEvent> dropped;
    int entered = 0;
    int left = 0;
    kuv::DropTarget target() {
        kuv::DropTarget keeping([this](kuv::DropEvent event) {
            dropped = std::move(event);
            return kuv::drop_copy;
        });
        keeping.accepted_types = {"text/plain"};
        keeping.on_enter = [this](const kuv::DragOffer&) { ++entered; };
        keeping.on_leave = [this] { ++left; };
        return keeping;
    }
};

// A drop is read up to its size limit, the last byte included; one byte
// more ends the drag with no action and never reaches the handler. Either
// way the target's hover ends with the drop.
TEST_F(DragAndDrop, ADropIsReadWholeUpToItsSizeLimitAndRefusedOneByteOver) {
    const kuv::TransferPayload payload = large_payload();
    const std::size_t block_size = payload.encode()->size();
    dnd::attach_drag_source(source, [&](double, double) -> std::optional<kuv::TransferPayload> { return payload; });
    GtkDragSource* drag = drag_source_of(source);
    ASSERT_NE(drag, nullptr);
    present();
    const struct {
        const char* limit;
        std::size_t max_bytes;
        bool taken;
    } cases[]{
        {"exactly the payload", block_size, true},
        {"one byte short of the payload", block_size - 1, false},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.limit);
        KeepingTarget keeping;
        dnd::connect_drop_target(target, keeping.target(), {.max_bytes = step.max_bytes});
        const FinishedDrags finished(drag);
        drag_across();
        ASSERT_TRUE(run_until([&] { return finished.count() >= 1; })) << "the drop was never finished";
        EXPECT_GE(keeping.entered, 1) << "the drag never reached the target";
        EXPECT_EQ(keeping.dropped.has_value(), step.taken);
        EXPECT_EQ(keeping.left, 1) << "the drop left the target hovered";
        if (keeping.dropped) {
            EXPECT_EQ(keeping.dropped->items, payload.items);
        }
    }
}

// Data of a type whose bytes never come: each request GDK makes for them is
// held, unanswered, until the source is let go.
struct StalledSource {
    std::vector<GdkContentSerializer*> held;

    StalledSource() = default;
    StalledSource(const StalledSource&) = delete;
    StalledSource& operator=(const StalledSource&) = delete;
    ~StalledSource() {
        for (GdkContentSerializer* request : held) {
            gdk_content_serializer_return_error(request, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "let go"));
            g_object_unref(request);
        }
    }

    // The content a drag offers: plain text that asks this source for it.
    GdkContentProvider* content() {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, stalled_type());
        g_value_set_pointer(&value, this);
        GdkContentProvider* provider = gdk_content_provider_new_for_value(&value);
        g_value_unset(&value);
        return provider;
    }

private:
    static GType stalled_type() {
        static const GType type = [] {
            const GType made = g_pointer_type_register_static("DragAndDropTestStalledText");
            gdk_content_register_serializer(made, "text/plain", &hold, nullptr, nullptr);
            return made;
        }();
        return type;
    }
    static void hold(GdkContentSerializer* request) {
        auto* stalled = static_cast<StalledSource*>(g_value_get_pointer(gdk_content_serializer_get_value(request)));
        stalled->held.push_back(GDK_CONTENT_SERIALIZER(g_object_ref(request)));
    }
};

// A source that never delivers its data is given up at the drop's time
// limit: the drag ends with no action, the handler is never called and the
// target's hover ends.
TEST_F(DragAndDrop, ADropWhoseDataNeverComesEndsAtItsTimeLimit) {
    StalledSource stalled;
    GtkDragSource* drag = gtk_drag_source_new();
    gtk_drag_source_set_actions(drag, GDK_ACTION_COPY);
    GdkContentProvider* content = stalled.content();
    gtk_drag_source_set_content(drag, content);
    g_object_unref(content);
    gtk_widget_add_controller(source, GTK_EVENT_CONTROLLER(drag));
    KeepingTarget keeping;
    dnd::connect_drop_target(target, keeping.target(), {.time = std::chrono::milliseconds(500)});
    present();
    const FinishedDrags finished(drag);
    drag_across();
    ASSERT_TRUE(run_until([&] { return finished.count() >= 1; })) << "the drop was never finished";
    EXPECT_GE(stalled.held.size(), 1U) << "the drop never asked for the data";
    EXPECT_FALSE(keeping.dropped);
    EXPECT_EQ(keeping.left, 1) << "the drop left the target hovered";
}

// The tree's provider is asked with the press position; only a transfer
// payload in its answer starts a drag.
TEST(PayloadSource, TheProviderIsAskedWhereTheDragStarts) {
    std::vector<std::pair<double, double>> asked;
    const auto source = dnd::payload_source(std::make_shared<const kuv::PayloadProvider>([&](double x, double y) {
        asked.emplace_back(x, y);
        if (x < 50) return kuv::AnyValue::make<kuv::TransferPayload>(two_items());
        if (y < 10) return kuv::AnyValue::make<std::string>("not a payload");
        return kuv::AnyValue();
    }));
    EXPECT_EQ(source(12.5, 30), two_items());
    EXPECT_EQ(source(60, 5), std::nullopt);
    EXPECT_EQ(source(60, 40), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::pair<double, double>>{{12.5, 30}, {60, 5}, {60, 40}}));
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
