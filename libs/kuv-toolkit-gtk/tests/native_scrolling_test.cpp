// Scroll views over real widgets: what the props make of the scrolled
// window, and where each scroll target leaves its adjustments, checked
// against the headless tree given the same frames.
#include "app_fixture.hpp"
#include "native_tree_fixture.hpp"
#include "widget_pixels.hpp"

#include "lib/toolkit_state.hpp"
#include "scroll/scroll_view.hpp"
#include "theme/display_css.hpp"
#include "theme/appearance.hpp"

#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace native_scrolling_test {

using kuv::NodeId;
using kuv::ScrollEdge;
using kuv::ScrollOffset;
using kuv::ScrollTarget;
using kuv::RevealElement;
using kuv::ev::Point;
using kuv::gtk::testing::GtkTest;

constexpr double content_height = 800;
// The far row spans 700 to 720, so bringing it just into a viewport 200 high means scrolling until
// its lower end meets the bottom edge, at 700 + 20 - 200 = 520.
constexpr double far_row_y = 700;
constexpr double row_height = 20;

// Tall content with one row near its end and one near its start.
class ContentDelegate final : public kuv::LayoutDelegate {
public:
    // The height never depends on the proposal, so the content overflows a 200 high viewport by
    // 600. A missing width proposal counts as zero.
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), content_height};
    }
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect bounds) const override {
        double y = far_row_y;
        for (NodeId child : children) {
            subviews.place(child, {0, y, bounds.width, row_height});
            // The first child goes to the far position and any later one to y 10, so position
            // follows the order of appending. Both trees must therefore append the far row before
            // the near one, or the element ids name the wrong places.
            y = 10;
        }
    }
};

// Content of one fixed size, whatever it is offered.
class SizedContent final : public kuv::LayoutDelegate {
public:
    explicit SizedContent(kuv::Size size) : m_size(size) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return m_size; }
    // Children of this content get no frame from it. The cases that use it scroll to edges or
    // check the content's own frame, never a row.
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}

private:
    kuv::Size m_size;
};

// A scroll view's layout that places its content across its width, as tall
// as the content wants, and reports the content size it is given, if any,
// whatever it placed.
class ReportingViewport final : public kuv::LayoutDelegate {
public:
    explicit ReportingViewport(std::optional<kuv::Size> reported) : m_reported(reported) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect bounds) const override {
        for (NodeId child : children) {
            // Leaving the height out of the proposal lets the content answer with the height it
            // wants; proposing the viewport's height could cut it down to that.
            const kuv::Size content = subviews.measure(child, {bounds.width, std::nullopt});
            subviews.place(child, {0, 0, bounds.width, content.height});
        }
        // The reported size is kept apart from the frames placed above, so a test can tell which
        // of the two an edge is measured from. Without a value the call is left out altogether,
        // which differs from reporting a zero size.
        if (m_reported) subviews.content_size(m_reported->width, m_reported->height);
    }

private:
    std::optional<kuv::Size> m_reported;
};

// How a scroll view is built on either tree: by default with the scroll
// views' own layout, without insets, over the tall content with its rows,
// placed in the window.
struct Layouts {
    std::shared_ptr<kuv::LayoutDelegate> scroll = std::make_shared<kuv::ScrollContentLayout>(kuv::Insets{}, false);
    std::shared_ptr<kuv::LayoutDelegate> content = std::make_shared<ContentDelegate>();
    // When false, the scroll node is created and filled but never gets a parent, so laying out the
    // window does not reach it.
    bool placed = true;
};

// One request and the origin both trees must show after it. The origin can depend on the case
// before: coming from 520, the near row at 10 to 30 lies above the visible part, so revealing it
// stops at 10, and the unknown element after it leaves that 10 alone.
struct TargetCase {
    const char* name;
    ScrollTarget target;
    Point origin;
};

// In order: each case starts where the one before left the view. The view
// is 320 by 200 over content 800 high, so it goes down at most 600.
const std::vector<TargetCase> target_cases{
    {"bottom", ScrollEdge::Bottom, {0, 600}},
    {"top", ScrollEdge::Top, {0, 0}},
    {"offset", ScrollOffset{0, 120}, {0, 120}},
    {"trailing goes back to the top", ScrollEdge::Trailing, {0, 0}},
    {"offset past the end", ScrollOffset{40, 5000}, {0, 600}},
    {"offset before the start", ScrollOffset{-5, -5}, {0, 0}},
    {"the far row", RevealElement{"far-row"}, {0, far_row_y + row_height - 200}},
    {"the near row, just enough", RevealElement{"near-row"}, {0, 10}},
    {"no such element", RevealElement{"nowhere"}, {0, 10}},
};

// Adds to the native tree fixture what the tests here share: building a scroll view with its
// content and two rows, and reading where GTK's adjustments stand.
class ScrollViews : public kuv::gtk::testing::NativeTreeTest {
protected:
    struct Built {
        NodeId scroll, content;
    };

    // The props go only to the scroll node, while the layouts decide the geometry. The closing
    // layout gives the nodes their frames before a test asks for a target, even if the window is
    // not shown yet.
    Built build(kuv::ScrollProps props = {}, Layouts layouts = {}) {
        const NodeId scroll = tree->create_node("kuv.scroll", kuv::AnyValue::make<kuv::ScrollProps>(props),
                                                layouts.scroll, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        const NodeId content = node("kuv.container", true, layouts.content);
        if (layouts.placed) tree->append_child(root, scroll);
        tree->append_child(scroll, content);
        // The order matters to ContentDelegate, which puts the first child at 700 and the next at
        // 10.
        for (const char* id : {"far-row", "near-row"}) {
            const NodeId row = node("kuv.label");
            tree->append_child(content, row);
            tree->set_element_id(row, id);
        }
        tree->layout_if_needed();
        return {scroll, content};
    }
    GtkScrolledWindow* scrolled(NodeId scroll) { return GTK_SCROLLED_WINDOW(widget_of(scroll)); }
    // Reads both adjustments rather than the one along the axis, so a move on the wrong axis shows
    // up as well. Tests compare the result exactly, without a tolerance.
    Point shown(NodeId scroll) {
        return {gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scrolled(scroll))),
                gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(scrolled(scroll)))};
    }
};

// The headless tree laid out by the same layouts in a window of the same size.
struct HeadlessScroll {
    kuv::testing::HeadlessTree tree;
    kuv::Owner owner = kuv::create_owner();
    // The size the expected origins are worked out from: 800 - 200 = 600 down, or 900 - 320 = 580
    // across. A different size here would move the headless origins away from the native ones.
    NodeId window = tree.add_root_window(320, 200);
    NodeId scroll;

    // Repeats the steps of the fixture's build, with the far row first, so that both trees hold
    // the same structure. Given the same Layouts value, the two trees share the delegate objects
    // themselves, which works because those keep no state between calls.
    explicit HeadlessScroll(const Layouts& layouts = {}) {
        scroll = made("kuv.scroll", layouts.scroll);
        if (layouts.placed) tree.append_child(window, scroll);
        const NodeId content = add(scroll, "kuv.container", layouts.content);
        tree.set_element_id(add(content, "kuv.label"), "far-row");
        tree.set_element_id(add(content, "kuv.label"), "near-row");
        tree.layout_if_needed();
    }
    // The destructor's body runs before the members are destroyed, so the owner is disposed of
    // while the tree still exists.
    ~HeadlessScroll() { kuv::dispose_owner(owner); }

    NodeId made(const char* kind, std::shared_ptr<kuv::LayoutDelegate> delegate) {
        return tree.create_node(kind, {}, std::move(delegate), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    }
    NodeId add(NodeId parent, const char* kind, std::shared_ptr<kuv::LayoutDelegate> delegate = nullptr) {
        const NodeId node = made(kind, std::move(delegate));
        tree.append_child(parent, node);
        return node;
    }
    Point shown() const { return tree.node(scroll)->scroll_origin; }
};

// A 200 by 100 window in the light style whose child is a fixed container.
GtkWidget* light_window_over_fixed() {
    kuv::gtk::theme::watch_appearance([](const std::string&) { return std::optional<std::string>(); });
    // The style manager serves the whole process, so forcing the light scheme makes the colours
    // independent of the desktop's setting, and each test that calls this sets the default scheme
    // again at its end.
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    // A GtkFixed puts children at exact coordinates, which is what lets the tests sample a known
    // pixel of each.
    gtk_window_set_child(GTK_WINDOW(window), gtk_fixed_new());
    return window;
}

// A scroll view draws no background of its own, so the page it scrolls
// stands on the window's, as a page of cards does, while the viewports of
// the theme's own views keep theirs.
TEST_F(GtkTest, AScrollViewShowsTheWindowsBackgroundThrough) {
    GtkWidget* window = light_window_over_fixed();
    GtkWidget* fixed = gtk_window_get_child(GTK_WINDOW(window));
    GtkWidget* scroll = kuv::gtk::build_scroll(kuv::AnyValue{}, kuv::no_target);
    // The view to compare with: an ordinary scrolled window and viewport without the scroll views'
    // class.
    GtkWidget* view = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(view), gtk_viewport_new(nullptr, nullptr));
    for (const auto& [widget, x] : {std::pair{scroll, 0}, std::pair{view, 100}}) {
        // A GtkFixed gives its children the size they ask for, and an empty scrolled window asks
        // for little. With 100 by 100 at x 0 and 100, the pixels at 50 and 150 lie in the middle
        // of each widget.
        gtk_widget_set_size_request(widget, 100, 100);
        gtk_fixed_put(GTK_FIXED(fixed), widget, x, 0);
    }
    gtk_window_present(GTK_WINDOW(window));
    // Presenting a window does not allocate its widgets at once, so the colours can be read only
    // after the main loop has given the scroll view its width.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(scroll) == 100; }));
    const auto in_scroll = kuv::gtk::testing::drawn_colour(fixed, 50, 50);
    const auto in_view = kuv::gtk::testing::drawn_colour(fixed, 150, 50);
    // In Adwaita's light style a view is white and the window slightly darker, so a lower first
    // channel means the window's colour is what shows.
    EXPECT_LT(in_scroll[0], in_view[0]) << "the scroll view is as light as a view";
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    gtk_window_destroy(GTK_WINDOW(window));
}

// The scroll views' rule is their own: it goes in with the first scroll
// view, not with the library's other rules. Run in a process of its own,
// so neither is installed before.
class ScrollRule : public GtkTest {};

// Samples the same pixel before and after the first call to build_scroll. Only that call comes
// between the two readings, so a change of colour has to come from the rule it installs.
TEST_F(ScrollRule, GoesInWithTheFirstScrollView) {
    GtkWidget* window = light_window_over_fixed();
    GtkWidget* fixed = gtk_window_get_child(GTK_WINDOW(window));
    // A scrolled window of the scroll views' class, and a plain one.
    std::vector<GtkWidget*> views;
    for (const int x : {0, 100}) {
        GtkWidget* view = gtk_scrolled_window_new();
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(view), gtk_viewport_new(nullptr, nullptr));
        gtk_widget_set_size_request(view, 100, 100);
        gtk_fixed_put(GTK_FIXED(fixed), view, x, 0);
        views.push_back(view);
    }
    // Setting the class by hand gives the rule something to match before any scroll view is built.
    // Had the general rules contained it, this view would already differ from the plain one.
    gtk_widget_add_css_class(views[0], "kuv-scroll");
    kuv::gtk::detail::install_display_css();
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(views[0]) == 100; }));
    // A lambda because the colour is drawn twice, before and after the rule goes in, whereas the
    // plain view's colour is taken once and serves both comparisons.
    const auto classed = [&] { return kuv::gtk::testing::drawn_colour(fixed, 50, 50); };
    const auto plain = kuv::gtk::testing::drawn_colour(fixed, 150, 50);
    EXPECT_EQ(classed(), plain) << "the library's other rules brought the scroll views' along";
    EXPECT_FALSE(kuv::gtk::detail::toolkit_state().scroll_css_installed);

    // This widget is never put into the window, so nobody else would claim its floating reference.
    // Sinking it makes the test its owner until the unref below.
    GtkWidget* scroll = g_object_ref_sink(kuv::gtk::build_scroll(kuv::AnyValue{}, kuv::no_target));
    EXPECT_TRUE(kuv::gtk::detail::toolkit_state().scroll_css_installed);
    EXPECT_LT(classed()[0], plain[0]) << "the first scroll view's rule shows the window's background";
    g_object_unref(scroll);
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    gtk_window_destroy(GTK_WINDOW(window));
}

TEST_F(ScrollViews, EachTargetLeavesTheViewWhereTheHeadlessTreeSaysAndNowhereElse) {
    const Built built = build();
    show();
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scrolled(built.scroll));
    // A GtkAdjustment clamps its value to upper less page size, so the origins can be compared
    // right after each request only once the range covers the whole content.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_upper(vertical) >= content_height; }));
    HeadlessScroll headless;
    for (const TargetCase& c : target_cases) {
        SCOPED_TRACE(c.name);
        // The alternative is checked first because std::get throws when the variant holds another
        // one. Edges and offsets are always expected to succeed, even when they have to be
        // clamped.
        const bool known = !std::holds_alternative<RevealElement>(c.target) ||
                           std::get<RevealElement>(c.target).element_id != "nowhere";
        EXPECT_EQ(tree->scroll_to(built.scroll, c.target, kuv::ScrollMotion::Instant), known);
        EXPECT_EQ(headless.tree.scroll_to(headless.scroll, c.target, kuv::ScrollMotion::Instant), known);
        EXPECT_EQ(shown(built.scroll), c.origin);
        EXPECT_EQ(headless.shown(), c.origin);
    }
    EXPECT_FALSE(tree->scroll_to(built.content, ScrollEdge::Bottom, kuv::ScrollMotion::Instant))
        << "a container is no scroll view";
    // The scroll node's first child is its content container, the counterpart of built.content,
    // and it has to be refused in the same way.
    EXPECT_FALSE(headless.tree.scroll_to(headless.tree.node(headless.scroll)->children.front(), ScrollEdge::Bottom,
                                         kuv::ScrollMotion::Instant));
}

// An edge is one of the content size the view's layout last reported,
// whatever the frames placed inside; a view whose layout reported nothing
// scrolls over its own frame, and one never placed over nothing at all.
TEST_F(ScrollViews, AnEdgeIsOneOfTheReportedContentSizeElseOfTheFrame) {
    // The numbers are chosen so that the two possible sources give different origins: a reported
    // height of 1000 leads to 1000 - 200 = 800, while the 800 placed would lead to 600. Across, a
    // reported 900 leads to 900 - 320 = 580, while the 320 placed would lead to 0.
    struct Case {
        const char* name;
        kuv::ScrollAxis axis;
        std::optional<kuv::Size> reported;
        kuv::Size placed_content;
        bool placed;
        ScrollEdge edge;
        Point origin;
    };
    const Case cases[] = {
        {"the bottom of a reported size taller than what is placed", kuv::ScrollAxis::Vertical, kuv::Size{320, 1000},
         {320, 800}, true, ScrollEdge::Bottom, {0, 800}},
        {"the trailing edge of a reported size wider than what is placed", kuv::ScrollAxis::Horizontal,
         kuv::Size{900, 200}, {320, 200}, true, ScrollEdge::Trailing, {580, 0}},
        {"nothing reported: the frame is all there is", kuv::ScrollAxis::Vertical, std::nullopt, {320, 800}, true,
         ScrollEdge::Bottom, {0, 0}},
        {"never placed: nothing to scroll over", kuv::ScrollAxis::Vertical, kuv::Size{320, 1000}, {320, 800}, false,
         ScrollEdge::Bottom, {0, 0}},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One set of delegates goes to both trees, so any difference in the origins comes from the
        // trees and not from the layouts.
        const Layouts layouts{std::make_shared<ReportingViewport>(c.reported),
                              std::make_shared<SizedContent>(c.placed_content), c.placed};
        kuv::ScrollProps props;
        props.axis = c.axis;
        const NodeId scroll = build(props, layouts).scroll;
        HeadlessScroll headless(layouts);
        // A view without a parent is never allocated and its page size stays zero, so waiting for
        // it would only run into the timeout.
        if (c.placed) {
            GtkAdjustment* along = c.axis == kuv::ScrollAxis::Horizontal
                                       ? gtk_scrolled_window_get_hadjustment(scrolled(scroll))
                                       : gtk_scrolled_window_get_vadjustment(scrolled(scroll));
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_page_size(along) > 0; }));
        }
        // The answer says that the target was understood, not that anything moved: it is true even
        // for the view that was never placed and stays at zero.
        EXPECT_TRUE(tree->scroll_to(scroll, c.edge, kuv::ScrollMotion::Instant));
        EXPECT_TRUE(headless.tree.scroll_to(headless.scroll, c.edge, kuv::ScrollMotion::Instant));
        EXPECT_EQ(shown(scroll), c.origin);
        EXPECT_EQ(headless.shown(), c.origin);
        // The fixture's tree and window last through all the cases, so each view is taken out of
        // the root before the next one is built there.
        tree->detach(scroll);
    }
}

TEST_F(ScrollViews, ARequestBeforeTheFirstFrameStillLands) {
    const Built built = build();
    // At this point the nodes have frames from build, but the window has not been shown, so the
    // request has to be kept until the widget has a range to scroll in.
    EXPECT_TRUE(tree->scroll_to(built.scroll, ScrollEdge::Bottom, kuv::ScrollMotion::Instant));
    show();
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scrolled(built.scroll));
    // The page size is part of the condition so that the value counts only once the widget has
    // been allocated, when GTK would clamp it. The value expected is 800 - 200 = 600.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
        return gtk_adjustment_get_page_size(vertical) > 0 && gtk_adjustment_get_value(vertical) == content_height - 200;
    }));
}

TEST_F(ScrollViews, PropsChooseTheAxisTheBarsAndTheOffsetReports) {
    // The policy across the axis is expected to be NEVER each time. Hidden indicators give
    // EXTERNAL along the axis, which draws no bar but still lets the content be larger than the
    // view, where NEVER would make the view ask for the content's size.
    struct PropsCase {
        const char* name;
        kuv::ScrollProps props;
        GtkPolicyType horizontal, vertical;
        bool reports;
    };
    kuv::ScrollProps sideways;
    sideways.axis = kuv::ScrollAxis::Horizontal;
    kuv::ScrollProps bare;
    bare.indicators_hidden = true;
    kuv::ScrollProps reporting;
    reporting.report_offsets = true;
    const std::vector<PropsCase> cases{
        {"vertical", {}, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC, false},
        {"horizontal", sideways, GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER, false},
        {"without bars", bare, GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL, false},
        {"reporting", reporting, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC, true},
    };
    kuv::gtk::testing::EventRecorder recorder;
    show();
    for (const PropsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeId scroll = build(c.props).scroll;
        GtkPolicyType horizontal{}, vertical{};
        gtk_scrolled_window_get_policy(scrolled(scroll), &horizontal, &vertical);
        EXPECT_EQ(horizontal, c.horizontal);
        EXPECT_EQ(vertical, c.vertical);
        EXPECT_TRUE(gtk_widget_has_css_class(widget_of(scroll), "kuv-scroll"));

        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_mapped(widget_of(scroll)); }));
        // Drops whatever was recorded while this view was built and shown, and by the cases
        // before, so the count below belongs to the one scroll that follows.
        recorder.events.clear();
        const Point wanted{0, 50};
        // Each case asks for y 50, the sideways one included, and must end there, so the axis prop
        // does not limit what an offset request may move.
        EXPECT_TRUE(tree->scroll_to(scroll, ScrollOffset{0, 50}, kuv::ScrollMotion::Instant));
        EXPECT_EQ(shown(scroll), wanted);
        // A report comes with the frame after the move.
        bool framed = false;
        // The cases that expect no report need this wait too: without it, a report still due with
        // the next frame would pass for none.
        kuv::gtk::on_next_frame(widget_of(scroll), [&](double) { framed = true; });
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return framed; }));
        const auto reports = recorder.of<kuv::ev::ScrollOffsetChanged>();
        // This has to be an assertion that ends the test, since front() on an empty list is
        // undefined. It also demands exactly one report for one move.
        ASSERT_EQ(reports.size(), c.reports ? 1u : 0u);
        if (c.reports) {
            EXPECT_EQ(reports.front().first, scroll.packed());
            EXPECT_EQ(reports.front().second.offset, wanted);
        }
        tree->detach(scroll);
    }
}

TEST_F(ScrollViews, AScrollValueGoesBothWaysAlongTheAxis) {
    kuv::ScrollProps valued;
    valued.report_value = true;
    const Built built = build(valued);
    show();
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scrolled(built.scroll));
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_upper(vertical) >= content_height; }));
    // Made only after the range has settled, so the recorder holds just the two moves below.
    kuv::gtk::testing::EventRecorder recorder;

    tree->apply_update(built.scroll, kuv::ScrollValueUpdate{120, false}, kuv::Relayout::No);
    EXPECT_EQ(gtk_adjustment_get_value(vertical), 120);
    gtk_adjustment_set_value(vertical, 300);  // as the user's wheel moves it
    using Reported = std::vector<std::pair<std::uint64_t, kuv::ev::ScrollValue>>;
    // Both moves are reported, the one made by the update as well as the one made on the
    // adjustment, in the order they happened. The main loop does not run in between, so these
    // reports come at once, unlike offset reports, which wait for a frame.
    EXPECT_EQ(recorder.of<kuv::ev::ScrollValue>(),
              (Reported{{built.scroll.packed(), {120}}, {built.scroll.packed(), {300}}}));
}

// An animated scroll passes through the values between, frame by frame, and
// ends where an instant one does; with GTK's animations off (reduced
// motion, scripted runs) it lands at once.
TEST_F(ScrollViews, AnAnimatedScrollGlidesToWhereAnInstantOneJumpsUnlessAnimationsAreOff) {
    GtkSettings* settings = gtk_settings_get_default();
    // The setting belongs to the default GtkSettings, shared by the whole process, so its value is
    // kept here and put back at the end.
    gboolean was_on = TRUE;
    g_object_get(settings, "gtk-enable-animations", &was_on, nullptr);
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    const Built built = build();
    show();
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scrolled(built.scroll));
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_upper(vertical) >= content_height; }));
    HeadlessScroll headless;
    std::vector<double> passed;
    // The handler writes to a local vector while the adjustment belongs to the fixture's widget,
    // so it has to be disconnected before the test returns.
    const gulong watching = kuv::gtk::connect<void(GtkAdjustment*)>(vertical, "value-changed",
                                            [&](GtkAdjustment* moved) { passed.push_back(gtk_adjustment_get_value(moved)); });

    EXPECT_TRUE(tree->scroll_to(built.scroll, ScrollEdge::Bottom, kuv::ScrollMotion::Animated));
    EXPECT_TRUE(headless.tree.scroll_to(headless.scroll, ScrollEdge::Bottom, kuv::ScrollMotion::Animated));
    // The main loop has not run since the request, so no frame has passed that could have advanced
    // the glide.
    EXPECT_EQ(gtk_adjustment_get_value(vertical), 0) << "not there at once";
    // An exact comparison: the glide has to finish on the target itself, not merely near it.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_value(vertical) == 600; }));
    EXPECT_EQ(shown(built.scroll), headless.shown());
    // Values strictly between the ends are what tell a glide from a late jump, which would have
    // passed only through 600.
    EXPECT_TRUE(std::ranges::any_of(passed, [](double value) { return value > 0 && value < 600; }))
        << "no value on the way";

    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    // From 600 the near row lies above the visible part, so the reveal goes up to the row's top at
    // 10. The loop does not run before the check, which makes it a test of landing at once.
    EXPECT_TRUE(tree->scroll_to(built.scroll, RevealElement{"near-row"}, kuv::ScrollMotion::Animated));
    EXPECT_EQ(gtk_adjustment_get_value(vertical), 10) << "at once with animations off";
    g_signal_handler_disconnect(vertical, watching);
    g_object_set(settings, "gtk-enable-animations", was_on, nullptr);
}

// The scroll node's layout says how much there is to scroll over, insets
// included; a right-to-left view starts at the content's far end and lays
// the content out across its own width, not the viewport's.
TEST_F(ScrollViews, TheLayoutsContentSizeIsWhatTheViewScrollsOverAndRightToLeftStartsAtTheEnd) {
    // The upper is the content plus its inset, 800 + 40 = 840 or 900 + 40 = 940. Right to left,
    // the view starts at 940 - 320 = 620, and the content's x is mirrored within 940: 940 - 900 =
    // 40. Mirroring within the viewport would give 320 - 900 = -580.
    struct Case {
        const char* name;
        bool horizontal;
        GtkTextDirection direction;
        double upper;  // along the axis
        double start;  // where the view starts along the axis
        double content_x;
    };
    for (const Case& c : {Case{"down, insets below", false, GTK_TEXT_DIR_LTR, 840, 0, 0},
                          Case{"across, left to right", true, GTK_TEXT_DIR_LTR, 940, 0, 0},
                          Case{"across, right to left", true, GTK_TEXT_DIR_RTL, 940, 940 - 320, 40}}) {
        SCOPED_TRACE(c.name);
        kuv::ScrollProps props;
        props.axis = c.horizontal ? kuv::ScrollAxis::Horizontal : kuv::ScrollAxis::Vertical;
        const kuv::Insets insets = c.horizontal ? kuv::Insets{0, 0, 0, 40} : kuv::Insets{0, 0, 40, 0};
        const NodeId scroll = tree->create_node("kuv.scroll", kuv::AnyValue::make<kuv::ScrollProps>(props),
                                                std::make_shared<kuv::ScrollContentLayout>(insets, c.horizontal), {},
                                                kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        const NodeId content =
            node("kuv.container", true, std::make_shared<SizedContent>(c.horizontal ? kuv::Size{900, 200} : kuv::Size{320, 800}));
        // The direction is set before the node is attached and laid out, so the first layout and
        // the starting value already go by it.
        gtk_widget_set_direction(widget_of(scroll), c.direction);
        tree->append_child(root, scroll);
        tree->append_child(scroll, content);
        tree->layout_if_needed();
        show();
        GtkAdjustment* along = c.horizontal ? gtk_scrolled_window_get_hadjustment(scrolled(scroll))
                                            : gtk_scrolled_window_get_vadjustment(scrolled(scroll));
        EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_adjustment_get_upper(along) == c.upper; }))
            << gtk_adjustment_get_upper(along);
        EXPECT_EQ(gtk_adjustment_get_value(along), c.start);
        const auto placed = tree->frame(content);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->x, c.content_x) << "mirrored across the content";
        tree->detach(scroll);
    }
}

} // namespace native_scrolling_test
