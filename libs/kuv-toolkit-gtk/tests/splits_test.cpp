// Resizable splits and inspectors through real panes: the first divider
// position, the user's drags reported as fractions, and the sizes their
// panes' nodes hear.
#include "nav_fixture.hpp"

#include "../src/nav/splits.hpp"

#include <kuv/spec/navigation_props.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <optional>
#include <utility>

namespace kuv::gtk::testing {
namespace {

// Checks the divider arithmetic on plain numbers first, then splits and inspectors built on real
// GtkPaned widgets. A node's properties and the allocated length give the divider position; moving
// the divider sends a fraction back as ValueChanged, and each pane's node hears its size as
// Resized. Updates from the framework travel the other way and must not come back as events. The
// lengths are chosen around a divider one pixel wide: 801 leaves 800 to share, 900 leaves 899.
SplitProps split_props(double fraction, double minimum, SplitOrientation orientation) {
    SplitProps props;
    props.fraction = fraction;
    props.minimum_pane = minimum;
    props.orientation = orientation;
    return props;
}

InspectorProps inspector_props(double width, bool shown, bool leading) {
    InspectorProps props;
    props.width = width;
    props.shown = shown;
    props.leading = leading;
    return props;
}

GtkPaned* paned_of(GtkWidget* outer) {
    return GTK_PANED(find_widget(outer, [](GtkWidget* widget) { return GTK_IS_PANED(widget); }));
}

// A pane can hear several sizes while the layout settles, so a later one replaces an earlier one;
// the result is empty if none was heard.
std::optional<ev::Resized> last_size(const std::vector<Event>& delivered) {
    std::optional<ev::Resized> last;
    for (const Event& event : delivered)
        if (const auto* resized = event.get<ev::Resized>()) last = *resized;
    return last;
}

TEST(SplitPosition, ShareOfTheLengthLessTheDivider) {
    struct Case {
        double length;
        double fraction;
        std::optional<int> expected;
    };
    // The divider's pixel is taken off first: (801 - 1) × 0.25 = 200. Fractions are held to 0
    // through 1, so 1.7 gives the full 100 and -0.2 gives 0. 101 × 0.5 = 50.5 rounds to 51. A
    // length of 1 or 0 leaves nothing to share and gives no position.
    for (const Case& c : {Case{801, 0.25, 200}, Case{101, 1.7, 100}, Case{101, -0.2, 0}, Case{1, 0.5, std::nullopt},
                          Case{0, 0.5, std::nullopt}, Case{102, 0.5, 51}}) {
        SCOPED_TRACE(::testing::Message() << c.length << " × " << c.fraction);
        EXPECT_EQ(nav::split_position(c.length, c.fraction), c.expected);
    }
}

TEST(InspectorPosition, LeadingTakesTheWidthTrailingTheRest) {
    // Trailing: 900 - 1 - 300 = 599. Leading: 280.6 rounds to 281. When the width does not fit, as
    // in 200 - 1 - 300, the position stops at 0. With no length known yet, the width itself is
    // returned.
    EXPECT_EQ(nav::inspector_position(900, 300, false), 599);
    EXPECT_EQ(nav::inspector_position(900, 280.6, true), 281);
    EXPECT_EQ(nav::inspector_position(200, 300, false), 0);
    EXPECT_EQ(nav::inspector_position(0, 300, false), 300);
}

TEST_F(NavTest, SplitStartsAtItsFractionAndReportsTheUsersDrag) {
    const NodeId split = make("kuv.split", split_props(0.25, 80, SplitOrientation::Horizontal));
    tree->append_child(root, split);
    GtkWidget* outer = widget_of(split);
    gtk_widget_set_size_request(outer, 801, 200);
    show();
    GtkPaned* paned = paned_of(outer);
    // The fraction can be turned into pixels only once the pane has been allocated, so the
    // position is awaited.
    ASSERT_TRUE(run_until([&] { return gtk_paned_get_position(paned) == 200; }));
    EXPECT_TRUE(events_for(split).empty()) << "the first position is the renderer's own";

    // Setting the position stands in for a drag. 400 of 800 pixels is 0.5, and the event is read
    // without running the main loop, so it must be delivered within this call.
    gtk_paned_set_position(paned, 400);
    auto delivered = events_for(split);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_NE(delivered[0].get<ev::ValueChanged>(), nullptr);
    EXPECT_DOUBLE_EQ(delivered[0].get<ev::ValueChanged>()->value, 0.5);

    // A new fraction from the framework moves the divider without an echo.
    tree->apply_update(split, split_update::Fraction{0.75}, kuv::Relayout::No);
    EXPECT_EQ(gtk_paned_get_position(paned), 600);
    EXPECT_EQ(events_for(split).size(), 1u);
}

// The framework lays a pane's content out at the size the pane hears: a
// frame painted before it heard shows the content unplaced.
TEST_F(NavTest, SplitPanesHearTheirSizesBeforeTheFirstFrameIsPainted) {
    const NodeId split = make("kuv.split", split_props(0.25, 80, SplitOrientation::Horizontal));
    tree->append_child(root, split);
    SplitPaneProps by_position;
    by_position.side = PaneSide::ByPosition;
    const std::array panes{make("kuv.split_pane", by_position), make("kuv.split_pane", by_position)};
    for (const NodeId pane : panes) tree->append_child(split, pane);
    GtkWidget* outer = widget_of(split);
    gtk_widget_set_size_request(outer, 801, 200);

    struct AtFirstPaint {
        bool painted = false;
        std::array<std::optional<ev::Resized>, 2> heard;
        std::array<int, 2> widths{};
    };
    AtFirstPaint first;
    const auto read_back = [&] {
        // Only the first paint is recorded. Later ones return here, so sizes heard after it cannot
        // hide that a pane heard nothing in time.
        if (std::exchange(first.painted, true)) return;
        for (std::size_t at = 0; at < panes.size(); ++at) {
            first.heard[at] = last_size(events_for(panes[at]));
            first.widths[at] = gtk_widget_get_width(widget_of(panes[at]));
        }
    };
    // A widget has its frame clock only once it is realized, so the paint handler is attached from
    // there. This has to be connected before show(), or the first frame could pass unseen.
    connect<void(GtkWidget*)>(
        window, "realize",
        [read_back](GtkWidget* realized) {
            connect<void(GdkFrameClock*)>(gtk_widget_get_frame_clock(realized), "after-paint",
                                          [read_back](GdkFrameClock*) { read_back(); });
        },
        G_CONNECT_AFTER);
    show();
    ASSERT_TRUE(run_until([&] { return first.painted; }));
    for (std::size_t at = 0; at < panes.size(); ++at) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(first.heard[at]) << "the pane heard no size before the frame was painted";
        // Rules out a match between two tiny or zero widths, which would say nothing about a real
        // layout.
        EXPECT_GT(first.widths[at], 100);
        EXPECT_EQ(first.heard[at]->width, first.widths[at]);
        EXPECT_EQ(first.heard[at]->height, 200);
    }
}

TEST_F(NavTest, SplitPanesGoToTheirSidesAndKeepTheirMinimum) {
    // In a vertical split the minimum applies to height: 80.4 is rounded to 80, and the width
    // request stays at -1, which GTK reads as unset.
    const NodeId split = make("kuv.split", split_props(0.5, 80.4, SplitOrientation::Vertical));
    tree->append_child(root, split);
    SplitPaneProps by_position;
    // With ByPosition the order of appending decides the side: the first pane goes to the start,
    // the second to the end.
    by_position.side = PaneSide::ByPosition;
    const NodeId first = make("kuv.split_pane", by_position);
    const NodeId second = make("kuv.split_pane", by_position);
    tree->append_child(split, first);
    tree->append_child(split, second);
    GtkPaned* paned = paned_of(widget_of(split));
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(paned)), GTK_ORIENTATION_VERTICAL);
    EXPECT_TRUE(gtk_widget_is_ancestor(widget_of(first), gtk_paned_get_start_child(paned)));
    EXPECT_TRUE(gtk_widget_is_ancestor(widget_of(second), gtk_paned_get_end_child(paned)));
    for (GtkWidget* pane : {gtk_paned_get_start_child(paned), gtk_paned_get_end_child(paned)}) {
        int width = 0, height = 0;
        gtk_widget_get_size_request(pane, &width, &height);
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, 80);
    }
    // Only the minimum is set here, and the update's own default orientation turns the split
    // horizontal. The minimum then has to move from height to width, and the old height request
    // must be cleared back to -1.
    split_update::Orientation turned;
    turned.minimum_pane = 120;
    tree->apply_update(split, turned, kuv::Relayout::No);
    int width = 0, height = 0;
    gtk_widget_get_size_request(gtk_paned_get_start_child(paned), &width, &height);
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(paned)), GTK_ORIENTATION_HORIZONTAL);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, -1);
}

TEST_F(NavTest, InspectorGivesItsPanesTheirWidths) {
    const NodeId inspector = make("kuv.inspector", inspector_props(300, true, false));
    tree->append_child(root, inspector);
    InspectorPaneProps content_side;
    InspectorPaneProps inspector_side;
    inspector_side.side = PaneSide::Second;
    const NodeId content = make("kuv.inspector_pane", content_side);
    const NodeId panel = make("kuv.inspector_pane", inspector_side);
    tree->append_child(inspector, content);
    tree->append_child(inspector, panel);
    GtkWidget* outer = widget_of(inspector);
    GtkPaned* paned = paned_of(outer);
    int requested = 0;
    gtk_widget_get_size_request(gtk_paned_get_end_child(paned), &requested, nullptr);
    // The request is the smaller of the width and 160, so a wanted width of 300 asks for 160 and
    // does not force the window to be that wide.
    EXPECT_EQ(requested, 160) << "the inspector asks for at most 160 at first";

    gtk_widget_set_size_request(outer, 900, 300);
    show();
    // Both panes are checked in one condition, so sizes from an unfinished layout do not pass: 599
    // for the content, 1 for the divider and 300 for the panel make 900.
    ASSERT_TRUE(run_until([&] {
        const auto content_size = last_size(events_for(content));
        const auto panel_size = last_size(events_for(panel));
        return content_size && panel_size && content_size->width == 599 && panel_size->width == 300;
    }));
    EXPECT_EQ(gtk_paned_get_position(paned), 599);

    tree->apply_update(inspector, inspector_update::Shown{false}, kuv::Relayout::No);
    EXPECT_FALSE(gtk_widget_get_visible(gtk_paned_get_end_child(paned)));
    // With the panel hidden the divider goes too, so the content gets all 900 pixels and not 899.
    EXPECT_TRUE(run_until([&] {
        const auto content_size = last_size(events_for(content));
        return content_size && content_size->width == 900;
    }));
}

TEST_F(NavTest, LeadingInspectorIsPositionedAtCreation) {
    const NodeId inspector = make("kuv.inspector", inspector_props(280.6, true, true));
    // This inspector is never shown, so it has no length. A leading one can still be positioned,
    // because its divider depends on its width alone: 280.6 becomes 281.
    GtkPaned* paned = paned_of(widget_of(inspector));
    EXPECT_EQ(gtk_paned_get_position(paned), 281);
    int requested = 0;
    gtk_widget_get_size_request(gtk_paned_get_start_child(paned), &requested, nullptr);
    EXPECT_EQ(requested, 160);
    // A width of 120 is below 160 and is requested as it is. With shown false the panel is hidden
    // from creation on, without any update.
    const NodeId narrow = make("kuv.inspector", inspector_props(120, false, false));
    GtkPaned* narrow_paned = paned_of(widget_of(narrow));
    gtk_widget_get_size_request(gtk_paned_get_end_child(narrow_paned), &requested, nullptr);
    EXPECT_EQ(requested, 120);
    EXPECT_FALSE(gtk_widget_get_visible(gtk_paned_get_end_child(narrow_paned)));
}

} // namespace
} // namespace kuv::gtk::testing
