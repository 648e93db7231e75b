// Layout through the delegates, measured by real widgets.
#include "native_tree_fixture.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/spec/text_area_props.hpp>

#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::testing::run_until;

// Checks the frames that the layout delegates compute against sizes asked of GTK itself, so no
// font-dependent number is written into the tests. `build` makes the small tree that the first two
// tests share, and `label_size` supplies the expected sizes.
class NativeLayout : public NativeTreeTest {
protected:
    // What GTK itself says a label node showing this text wants.
    kuv::Size label_size(const char* text) {
        // The probe is never appended to a parent and asks for no relayout, so measuring it leaves
        // the frames and caches under test alone.
        const NodeId probe = node("kuv.label");
        tree->apply_update(probe, kuv::label_update::Text{text}, kuv::Relayout::No);
        GtkWidget* label = widget_of(probe);
        int minimum = 0, width = 0, height = 0;
        // The natural width is taken first with no constraint (-1), then the height for exactly
        // that width, since a label's height can depend on its width. `minimum` is overwritten by
        // both calls and not used.
        gtk_widget_measure(label, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &width, nullptr, nullptr);
        gtk_widget_measure(label, GTK_ORIENTATION_VERTICAL, width, &minimum, &height, nullptr, nullptr);
        return {static_cast<double>(width), static_cast<double>(height)};
    }
    // root > column (vertical stack, spacing 8, transparent) > title, note
    void build() {
        column = node("kuv.container", false, std::make_shared<kuv::StackLayout>(8, kuv::StackAlignment::Start, false));
        title = node("kuv.label");
        note = node("kuv.label");
        tree->append_child(root, column);
        tree->append_child(column, title);
        tree->append_child(column, note);
        tree->apply_update(title, kuv::label_update::Text{"Inbox"}, kuv::Relayout::Yes);
        tree->apply_update(note, kuv::label_update::Text{"Three tasks due today"}, kuv::Relayout::Yes);
    }
    NodeId column, title, note;
};

TEST_F(NativeLayout, FramesAreTheWidgetsNaturalSizesPlacedByTheDelegates) {
    build();
    tree->layout_if_needed();

    const kuv::Size inbox = label_size("Inbox");
    const kuv::Size three = label_size("Three tasks due today");
    ASSERT_GT(inbox.width, 0);
    EXPECT_EQ(tree->frame(title), (kuv::Rect{0, 0, inbox.width, inbox.height}));
    // If "Inbox" measures 17 high, the note starts at y = 17 + 8 = 25. Its offset to the root is
    // the same point, because the column itself sits at the root's origin.
    EXPECT_EQ(tree->frame(note), (kuv::Rect{0, inbox.height + 8, three.width, three.height}));
    EXPECT_EQ(tree->offset_to_ancestor(note, root), (kuv::ev::Point{0, inbox.height + 8}));

    // The widgets sit where the frames say once GTK has allocated them.
    show();
    graphene_rect_t bounds;
    // The note's y is at least the spacing of 8 once it is placed, so a positive origin shows that
    // GTK has allocated it.
    ASSERT_TRUE(run_until([&] {
        return gtk_widget_compute_bounds(widget_of(note), host, &bounds) && bounds.origin.y > 0;
    }));
    EXPECT_EQ(bounds.origin.y, inbox.height + 8);
    EXPECT_EQ(bounds.size.width, three.width);
    EXPECT_EQ(bounds.size.height, three.height);
}

TEST_F(NativeLayout, AChangedTextClearsTheMeasureCacheUpToTheBoundary) {
    build();
    tree->layout_if_needed();
    EXPECT_GT(tree->cached_measures(title), 0u);
    EXPECT_GT(tree->cached_measures(column), 0u);
    const double before = tree->frame(title)->width;

    tree->apply_update(title, kuv::label_update::Text{"Inbox and the rest of today"}, kuv::Relayout::Yes);
    // Read before the next layout, which would fill the caches again. The change clears the title
    // and the column above it, whose size depends on the title, but not the note beside it.
    EXPECT_EQ(tree->cached_measures(title), 0u);
    EXPECT_EQ(tree->cached_measures(column), 0u);
    EXPECT_GT(tree->cached_measures(note), 0u) << "a sibling keeps its measurements";
    tree->layout_if_needed();
    EXPECT_EQ(tree->frame(title)->width, label_size("Inbox and the rest of today").width);
    EXPECT_GT(tree->frame(title)->width, before);

    // The user's input recorded again as it was measures nothing new.
    tree->set_input_value(title, "typed", 0);
    EXPECT_EQ(tree->cached_measures(title), 0u);
    // Refills the cache that the first "typed" emptied; without this the check after the repeated
    // call would find 0 whether or not that call cleared anything.
    tree->layout_if_needed();
    tree->set_input_value(title, "typed", 0);
    EXPECT_GT(tree->cached_measures(title), 0u);
}

// A text area is laid out at the height GTK draws it: never below the
// widget's own least height, so what follows is not drawn over it, and
// taller as its lines grow.
TEST_F(NativeLayout, ATextAreaIsLaidOutAtTheHeightItIsDrawn) {
    kuv::TextAreaProps props;
    props.placeholder = "Write a note";
    // With a spacing of 0 the note begins right where the area ends, so any drawing beyond the
    // area's frame would run into it.
    column = node("kuv.container", false, std::make_shared<kuv::StackLayout>(0, kuv::StackAlignment::Start, false));
    const NodeId area = node("kuv.text_area", kuv::AnyValue::make<kuv::TextAreaProps>(props));
    note = node("kuv.label");
    tree->append_child(root, column);
    tree->append_child(column, area);
    tree->append_child(column, note);
    tree->apply_update(note, kuv::label_update::Text{"Details"}, kuv::Relayout::Yes);
    show();
    double previous = 0;
    // The order matters: the texts go from no lines to six, and each height is compared with the
    // one before it, starting from 0.
    for (const char* text : {"", "One line", "One\nTwo\nThree\nFour\nFive\nSix"}) {
        SCOPED_TRACE(text);
        tree->apply_update(area, kuv::text_area_update::Text{text}, kuv::Relayout::Yes);
        tree->layout_if_needed();
        const kuv::Rect frame = *tree->frame(area);
        graphene_rect_t drawn, after;
        // `drawn` is filled only after the note has reached its laid-out y, because `&&` stops at
        // the first false term. Both rectangles are therefore valid once the wait succeeds.
        ASSERT_TRUE(run_until([&] {
            return gtk_widget_compute_bounds(widget_of(note), host, &after) && after.origin.y == tree->frame(note)->y &&
                   gtk_widget_compute_bounds(widget_of(area), host, &drawn);
        })) << "GTK did not place the widgets where the layout put them";
        EXPECT_EQ(drawn.size.height, frame.height) << "drawn at the height it was laid out at";
        EXPECT_LE(drawn.origin.y + drawn.size.height, after.origin.y) << "the label below is not drawn over it";
        EXPECT_GE(frame.height, previous) << "more lines take no less room";
        // The area's widget is an overlay whose child is the scrolled window. The adjustment's
        // upper bound is the height of the content and its page size the visible part, so an upper
        // bound within the page, give or take half a pixel, leaves nothing to scroll. Requiring it
        // to be above 0 rejects an adjustment that is not set up yet.
        GtkAdjustment* lines = gtk_scrolled_window_get_vadjustment(
            GTK_SCROLLED_WINDOW(gtk_overlay_get_child(GTK_OVERLAY(widget_of(area)))));
        EXPECT_TRUE(run_until([&] {
            return gtk_adjustment_get_upper(lines) > 0 &&
                   gtk_adjustment_get_upper(lines) <= gtk_adjustment_get_page_size(lines) + 0.5;
        })) << "every line shows without scrolling: " << gtk_adjustment_get_upper(lines) << " in "
            << gtk_adjustment_get_page_size(lines);
        previous = frame.height;
    }
    // `previous` now holds the height for the six-line text; 12 per line is a low floor, 72 in
    // all, not the expected height.
    EXPECT_GT(previous, 6 * 12.0) << "six lines show whole";
}

} // namespace

namespace {

TEST_F(NativeLayout, RevealingANodeScrollsItsScrollViewJustEnough) {
    const NodeId scroll = node("kuv.scroll", true, std::make_shared<kuv::ScrollContentLayout>(kuv::Insets{}, false));
    const NodeId list = node("kuv.container", false, std::make_shared<kuv::StackLayout>(0, kuv::StackAlignment::Start, false));
    tree->append_child(root, scroll);
    tree->append_child(scroll, list);
    std::vector<NodeId> rows;
    for (int index = 0; index < 40; ++index) {
        rows.push_back(node("kuv.label"));
        tree->append_child(list, rows.back());
        tree->apply_update(rows.back(), kuv::label_update::Text{"Task " + std::to_string(index)}, kuv::Relayout::Yes);
    }
    tree->layout_if_needed();
    show();
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(widget_of(scroll)));
    // The scroll view takes the root's size: 320 by 200.
    ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_page_size(vertical) > 0; }));
    const double page = gtk_adjustment_get_page_size(vertical);

    const kuv::Rect last = *tree->frame(rows.back());
    // The rows must overflow the page, or revealing the last one would have nothing to scroll.
    ASSERT_GT(last.y + last.height, page);
    EXPECT_TRUE(tree->scroll_reveal(rows.back(), kuv::ScrollMotion::Instant));
    // Just enough means that the row's bottom edge meets the page's. With rows 17 high the last
    // one starts at 39 * 17 = 663 and ends at 680, so a page of 200 scrolls to 480. The motion is
    // instant, so the value can be read at once.
    EXPECT_EQ(gtk_adjustment_get_value(vertical), last.y + last.height - page);
    EXPECT_TRUE(tree->scroll_reveal(rows.front(), kuv::ScrollMotion::Instant));
    // Going back up, the row's top edge is what counts, and the first row lies at 0.
    EXPECT_EQ(gtk_adjustment_get_value(vertical), 0);
    EXPECT_FALSE(tree->scroll_reveal(scroll, kuv::ScrollMotion::Instant)) << "no scroll view above it";
}

} // namespace

namespace {

// Hands back the traits its layout reads for its first child.
class TraitsReader final : public kuv::LayoutDelegate {
public:
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return {}; }
    // `place` is const, so the traits are written through the shared pointer and the test picks
    // them up from there after a layout. With no children the last traits read stay as they were.
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect) const override {
        if (!children.empty()) *read = subviews.traits(children.front());
    }
    std::shared_ptr<kuv::LayoutTraits> read = std::make_shared<kuv::LayoutTraits>();
};

// A text style reaches the traits a layout reads: a size of 0 and a field of
// 255 keep what was there, bit 32 only ever sets the flag.
TEST_F(NativeTreeTest, ATextStyleSetsTheTraitsItsBitsName) {
    const auto reader = std::make_shared<TraitsReader>();
    const NodeId box = node("kuv.container", false, reader);
    const NodeId text = node("kuv.label");
    tree->append_child(root, box);
    tree->append_child(box, text);
    using Bytes = std::array<std::uint8_t, 6>;
    // The steps build on each other, since they all restyle the same node: each expected array
    // starts from the one before. In the last step the low 16 bits are 0, so 0x14 and 0x01 stay, 7
    // replaces 2, 0xFF keeps the 3, and the flag set earlier remains 1. Reordering the rows would
    // change the results.
    const struct {
        std::uint64_t packed;
        Bytes bytes;
    } cases[]{
        {0x0000'0000'FFFF'0000, {0, 0, 0, 0, 255, 255}},
        {0x0000'0001'FFFF'0000, {0, 0, 0, 1, 255, 255}},
        {0x0000'0000'0302'0114, {0x14, 0x01, 0, 1, 2, 3}},
        {0x0000'0000'FF07'0000, {0x14, 0x01, 0, 1, 7, 3}},
    };
    for (const auto& step : cases) {
        tree->set_text_style(text, step.packed);
        // The reader sees the traits only when `box` is placed, so a layout is requested here for
        // each step; otherwise the comparison could be made against the traits of the step before.
        tree->mark_needs_layout(box);
        tree->layout_if_needed();
        EXPECT_EQ(reader->read->tree_bytes, step.bytes) << std::hex << step.packed;
    }
}

} // namespace
