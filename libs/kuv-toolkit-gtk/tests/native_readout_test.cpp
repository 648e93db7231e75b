// What the native tree reads back from its widgets for checks of the drawn
// window: composed opacity, frames and fills, and the wait for a paint
// before a capture.
#include "draw/widget_capture.hpp"
#include "native_tree_fixture.hpp"
#include "png_picture.hpp"
#include "shell/presented_dialogs.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/spec/fill.hpp>
#include <kuv/spec/node_transform.hpp>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

// The channels become fractions, so green and blue are 128 / 255, about 0.502.
constexpr kuv::Rgba teal = kuv::Rgba::from_bytes(0, 128, 128);

// `build` lays the nodes out without showing the window, so that a test can look at the state
// before `show` as well as after it.
class NativeReadout : public NativeTreeTest {
protected:
    // A half-transparent container filled teal, holding a label.
    void build() {
        panel = node("kuv.container", true, std::make_shared<kuv::StackLayout>(0, kuv::StackAlignment::Start, false));
        label = node("kuv.label");
        tree->append_child(panel, label);
        tree->append_child(root, panel);
        tree->apply_update(label, kuv::label_update::Text{"Inbox"}, kuv::Relayout::Yes);
        // A colour does not change any size, so no new layout is asked for, unlike the label's
        // text.
        tree->apply_update(panel, kuv::Fill{kuv::Color::literal(teal)}, kuv::Relayout::No);
        tree->set_opacity(panel, 0.5);
        tree->layout_if_needed();
    }

    // Both are set by `build`, which each test calls before it uses them.
    NodeId panel, label;
};

TEST_F(NativeReadout, OpacityComposesAndTheFillReachesDescendants) {
    build();
    show();
    const auto shown = tree->presentation_state(label);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->opacity);
    // Half becomes 128 / 255 = 0.50196 in eight bits, off by about 0.002 and within the allowed 1
    // / 255, about 0.0039. The label has no opacity set; the half is the panel's.
    EXPECT_NEAR(*shown->opacity, 0.5, 1.0 / 255) << "GTK keeps opacity in eight bits";
    EXPECT_EQ(shown->frame, tree->frame(label));
    ASSERT_TRUE(shown->background);
    // The label has no fill set, so the colour read here is the one the panel gives it.
    EXPECT_DOUBLE_EQ(shown->background->green, teal.green);
    EXPECT_DOUBLE_EQ(shown->background->red, 0);
    EXPECT_EQ(shown->translation, (kuv::ev::Point{0, 0}));

    const auto plain = tree->presentation_state(root);
    ASSERT_TRUE(plain);
    // A missing opacity counts as 0 and fails the check. The root lies above the panel, so neither
    // the panel's opacity nor its fill may show up in it.
    EXPECT_DOUBLE_EQ(plain->opacity.value_or(0), 1.0);
    EXPECT_FALSE(plain->background);

    EXPECT_FALSE(tree->presentation_state(NodeId{99, 7})) << "no such node";
}

TEST_F(NativeReadout, TranslationsAddUpAlongTheWidgets) {
    build();
    show();
    const auto moved = [](double x, double y) {
        return kuv::AnyValue::make<kuv::NodeTransform>(kuv::NodeTransform{.translation_x = x, .translation_y = y});
    };
    tree->set_transform(label, moved(4, 0));
    tree->set_transform(panel, moved(0, 6));
    // The label's own (4, 0) and the panel's (0, 6) add up to (4, 6). The panel below stays at (0,
    // 6), since a child's translation does not count for its parent.
    EXPECT_EQ(tree->presentation_state(label)->translation, (kuv::ev::Point{4, 6}));
    EXPECT_EQ(tree->presentation_state(panel)->translation, (kuv::ev::Point{0, 6}));
}

TEST_F(NativeReadout, ControlsReportWhatTheyShow) {
    build();
    const NodeId toggle = node("kuv.toggle");
    const NodeId field = node("kuv.text_field");
    const NodeId progress = node("kuv.progress");
    for (NodeId control : {toggle, field, progress}) tree->append_child(panel, control);
    tree->apply_update(toggle, kuv::toggle_update::Checked{true}, kuv::Relayout::Yes);
    tree->apply_update(field, kuv::text_field_update::Contents{"Buy milk"}, kuv::Relayout::Yes);
    tree->apply_update(progress, kuv::progress_update::Fraction{0.25}, kuv::Relayout::Yes);
    tree->set_enabled(field, false);
    tree->layout_if_needed();
    const auto read = [&](NodeId id) {
        const kuv::AnyValue value = tree->read_native_value(id);
        // The pointer leads into `value`, which ends with this function, so the readout is copied
        // out. Any other kind of answer becomes an empty optional.
        const auto* readout = value.get<kuv::NativeReadout>();
        return readout ? std::optional(*readout) : std::nullopt;
    };
    ASSERT_TRUE(read(label));
    EXPECT_EQ(read(label)->visible, false) << "not shown yet";
    // Before the window is shown there is a readout but no frame in it.
    EXPECT_FALSE(read(label)->frame);
    show();
    // The label becomes visible some time after `show`, so the rest of the test waits for it.
    ASSERT_TRUE(run_until([&] { return read(label)->visible == true; }));

    EXPECT_EQ(read(label)->text, "Inbox");
    EXPECT_EQ(read(toggle)->checked, true);
    EXPECT_EQ(read(field)->text, "Buy milk");
    EXPECT_FALSE(read(field)->enabled);
    EXPECT_TRUE(read(label)->enabled);
    // -1 is no possible fraction, so a readout without a number fails.
    EXPECT_DOUBLE_EQ(read(progress)->number.value_or(-1), 0.25);
    EXPECT_FALSE(read(label)->accessibility.reported);

    const auto frame = read(label)->frame;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, tree->frame(label)->width);
    EXPECT_FALSE(read(NodeId{99, 7})) << "no widget, no readout";

    // The snapshot lists nodes by their element identifier. None is set so far, so it is empty
    // although five nodes hang below the root.
    const auto records = tree->snapshot_elements();
    EXPECT_TRUE(records.empty()) << "no node carries an element identifier";
    tree->set_element_id(field, "quick_capture");
    const auto identified = tree->snapshot_elements();
    // Naming one node adds that node alone; its readout is the same as the one read directly.
    ASSERT_EQ(identified.size(), 1u);
    EXPECT_EQ(identified[0].element_id, "quick_capture");
    EXPECT_EQ(identified[0].kind, "kuv.text_field");
    EXPECT_EQ(identified[0].readout.text, "Buy milk");
}

TEST_F(NativeReadout, ACaptureWaitsForThePaintAfterItsRequest) {
    build();
    // An unshown window is no error: the answer is a checkpoint that stays pending.
    const auto unshown = tree->capture_after_paint(std::nullopt, 1);
    ASSERT_TRUE(unshown.get<kuv::PaintCheckpoint>());
    EXPECT_EQ(*unshown.get<kuv::PaintCheckpoint>(), kuv::PaintCheckpoint::Pending) << "nothing painted yet";
    show();

    // Asks for the capture with the given number. Asking again with the same number carries on
    // with the same wait. An answer that is an error text gives an empty optional, which equals
    // neither state.
    const auto state = [&](std::uint64_t capture) {
        const auto answer = tree->capture_after_paint(std::nullopt, capture);
        const auto* checkpoint = answer.get<kuv::PaintCheckpoint>();
        return checkpoint ? std::optional(*checkpoint) : std::nullopt;
    };
    // This first ask must come before the polling, because it marks the point after which a paint
    // counts.
    EXPECT_EQ(state(2), kuv::PaintCheckpoint::Pending) << "the first ask sets the checkpoint up";
    EXPECT_TRUE(run_until([&] { return state(2) == kuv::PaintCheckpoint::Ready; }));
    // The paint that made capture 2 ready is not enough for capture 3, although nothing in the
    // tree has changed between them.
    EXPECT_EQ(state(3), kuv::PaintCheckpoint::Pending) << "a new request waits for a paint of its own";
    EXPECT_TRUE(run_until([&] { return state(3) == kuv::PaintCheckpoint::Ready; }));

    // Checks just that the answer is a checkpoint and not an error text; either state will do.
    ASSERT_TRUE(tree->capture_after_paint(panel, 4).get<kuv::PaintCheckpoint>())
        << "any node of a shown window names that window";
    // A node that does not exist gets an error text where others get a checkpoint.
    EXPECT_EQ(*tree->capture_after_paint(NodeId{99, 7}, 5).get<std::string>(), "window is gone");
}

// The node's widget stands for a dialog's content here.
TEST_F(NativeReadout, ADialogIsCapturedOnceItHasSettled) {
    build();
    show();
    GtkWidget* dialog = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(dialog), 200, 100);
    // From here on, asking for the panel means this dialog and not the main window, although the
    // panel's widget is still shown in the latter.
    kuv::gtk::detail::register_presented_dialog(widget_of(panel), GTK_WINDOW(dialog));
    const auto state = [&](std::uint64_t capture) {
        const auto answer = tree->capture_after_paint(panel, capture);
        const auto* checkpoint = answer.get<kuv::PaintCheckpoint>();
        return checkpoint ? std::optional(*checkpoint) : std::nullopt;
    };
    EXPECT_EQ(tree->capture_dialog(panel).error(), "dialog not presented");
    // The dialog is registered but not presented. The wait answers pending, while the capture just
    // above gives an error.
    EXPECT_EQ(state(6), kuv::PaintCheckpoint::Pending) << "never shown";

    gtk_window_present(GTK_WINDOW(dialog));
    // Mapped is just the start: the next checks need a dialog that is on screen but has not
    // settled yet.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(dialog); }));
    EXPECT_EQ(state(7), kuv::PaintCheckpoint::Pending) << "still opening";
    // The two pauses lie on either side of the settling time: after about 100 ms the answer is
    // still pending, after about 400 ms in all it may become ready. A change to that time must
    // keep both checks true.
    run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(state(7), kuv::PaintCheckpoint::Pending) << "no paint is awaited while the dialog opens";
    run_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run_until([&] { return state(7) == kuv::PaintCheckpoint::Ready; }));
    EXPECT_TRUE(tree->capture_dialog(panel));
    // GTK holds its own reference to a toplevel window, so it is destroyed here and not
    // unreferenced.
    gtk_window_destroy(GTK_WINDOW(dialog));
}

TEST_F(NativeReadout, WindowsAreCapturedByTheirNodes) {
    build();
    // The root stands for the main window, which has nothing to capture until `show`.
    EXPECT_FALSE(tree->capture_dialog(root)) << "not shown yet";
    show();
    EXPECT_EQ(tree->snapshot_supported(), kuv::SupportLevel::Native);
    const auto png = tree->capture_dialog(root);
    ASSERT_TRUE(png) << png.error();
    // The first four bytes of the PNG signature show that the result is an encoded picture and not
    // raw pixels.
    EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(tree->capture_dialog(NodeId{99, 7}).error(), "window is gone");
}

// A window capture holds the content root as the user sees it: at the
// root's size, without the title bar, and where the content draws nothing
// the window's background, as the whole window shows it there.
TEST_F(NativeReadout, AWindowCaptureHoldsTheContentAsTheWindowShowsIt) {
    // Added before the window is shown. The bar pushes the content down, so a capture that started
    // at the window's top would have the wrong pixels.
    gtk_window_set_titlebar(GTK_WINDOW(window), gtk_header_bar_new());
    build();
    show();
    // The sizes and pixels compared below need a frame in which the title bar and the content have
    // their places.
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(window));
    const auto content = tree->capture_window();
    ASSERT_TRUE(content) << content.error();
    const kuv::gtk::testing::Picture shown(*content);
    ASSERT_TRUE(shown.valid());
    // `host` is the widget that holds the content. Its height is less than the window's by at
    // least the title bar.
    EXPECT_EQ(shown.width(), gtk_widget_get_width(host));
    EXPECT_EQ(shown.height(), gtk_widget_get_height(host));

    // The whole window, title bar included, is the reference for the pixels of the content
    // capture.
    const auto whole = kuv::gtk::draw::capture_png(window, 1.0);
    ASSERT_TRUE(whole) << whole.error();
    const kuv::gtk::testing::Picture seen(*whole);
    graphene_rect_t place;
    // Gives the content's offset in the window, added to each point further down. With an offset
    // of (0, 40), content point (10, 10) is compared with window point (10, 50).
    ASSERT_TRUE(gtk_widget_compute_bounds(host, window, &place));
    ASSERT_GT(place.origin.y, 0) << "the content lies below the title bar";
    const auto panel_frame = tree->frame(panel).value();
    // One point is the middle of the panel, where half-transparent teal mixes with what lies
    // behind it. The other is 10 pixels in from the lower right corner, where just the window's
    // background shows.
    const std::vector<std::pair<int, int>> points{
        {int(panel_frame.x + panel_frame.width / 2), int(panel_frame.y + panel_frame.height / 2)},
        {shown.width() - 10, shown.height() - 10}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // The fourth channel is alpha: the background has to be part of the capture, not a
        // transparent hole.
        EXPECT_EQ(shown.at(x, y)[3], 255) << "opaque";
        EXPECT_EQ(shown.at(x, y), seen.at(x + int(place.origin.x), y + int(place.origin.y)));
    }
}

} // namespace
