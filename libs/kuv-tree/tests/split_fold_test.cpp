// Where a split navigation host folds and which columns it then shows:
// the rule every tree folds its hosts by.
#include <kuv/tree/split_fold.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Folding starts once the width is no more than the inner minimum and the narrowest sidebar
// together: 400 + 160 = 560 folds, 561 does not. Unfolding needs more than the full sidebar and a
// slack of 24, 400 + 240 + 24 = 664, so 665 unfolds. Between the two the present state decides,
// and a small change of width cannot flip the host back and forth.
TEST(NavSplitCompact, EntersBelowTheMinimumAndLeavesWithSlack) {
    struct Case {
        bool compact;
        double width;
        bool expected;
    };
    // Inner minimum 400, sidebar 240 wide (160 at least).
    for (const Case& c : {Case{false, 700, false}, Case{false, 561, false}, Case{false, 560, true},
                          Case{true, 600, true}, Case{true, 664, true}, Case{true, 665, false}}) {
        SCOPED_TRACE(::testing::Message() << "compact " << c.compact << " width " << c.width);
        EXPECT_EQ(split_is_compact(c.compact, c.width, 400, 240), c.expected);
    }
}

// Both thresholds have the same slack. Compact is entered at 420 + 160 = 580 and left above 420 +
// 240 + 24 = 684; one pane is entered at two_panes, 570, and left above 570 + 24 = 594. A wide
// host at 570 goes straight to one pane without stopping at compact.
TEST(NavSplitFold, EachWidthFoldsTheHostOnlyPastItsThresholdAndLeavesWithSlack) {
    struct Case {
        SplitFold now;
        double width;
        double two_panes;
        SplitFold expected;
    };
    // Inner minimum 420, sidebar 240 wide (160 at least); content column
    // 370 beside a detail of at least 200.
    for (const Case& c : {Case{SplitFold::Wide, 900, 570, SplitFold::Wide},
                          Case{SplitFold::Wide, 581, 570, SplitFold::Wide},
                          Case{SplitFold::Wide, 580, 570, SplitFold::Compact},
                          Case{SplitFold::Wide, 571, 570, SplitFold::Compact},
                          Case{SplitFold::Wide, 570, 570, SplitFold::OnePane},
                          Case{SplitFold::Compact, 400, 570, SplitFold::OnePane},
                          Case{SplitFold::OnePane, 594, 570, SplitFold::OnePane},
                          Case{SplitFold::OnePane, 595, 570, SplitFold::Compact},
                          Case{SplitFold::Compact, 684, 570, SplitFold::Compact},
                          Case{SplitFold::Compact, 685, 570, SplitFold::Wide},
                          // Without a content column there is only the detail to show.
                          Case{SplitFold::Wide, 300, 0, SplitFold::Compact}}) {
        SCOPED_TRACE(::testing::Message() << "fold " << static_cast<int>(c.now) << " width " << c.width
                                          << " two panes " << c.two_panes);
        EXPECT_EQ(split_fold_at(c.now, c.width, {.inner_minimum = 420, .sidebar = 240, .two_panes = c.two_panes}),
                  c.expected);
    }
}

// The expected values start with sidebar, content and detail. sidebar_hidden counts only in a wide
// host: with one pane and the sidebar in front, the sidebar shows although the flag is set. The
// pane in front counts only in a folded host. The fourth value is true in a single case, one pane
// with the detail in front and a content column behind it.
TEST(NavSplitFold, EachViewShowsTheColumnsTheUserCanReach) {
    struct Case {
        SplitView view;
        PaneVisibility expected;
    };
    const auto view = [](SplitFold fold, NavPane front, bool sidebar_hidden, bool content_shown) {
        return SplitView{.fold = fold, .front = front, .sidebar_hidden = sidebar_hidden, .content_shown = content_shown};
    };
    for (const Case& c : {
             Case{view(SplitFold::Wide, NavPane::Detail, false, true), {true, true, true, false}},
             Case{view(SplitFold::Wide, NavPane::Sidebar, true, true), {false, true, true, false}},
             Case{view(SplitFold::Wide, NavPane::Content, false, false), {true, false, true, false}},
             Case{view(SplitFold::Compact, NavPane::Content, false, true), {false, true, true, false}},
             Case{view(SplitFold::Compact, NavPane::Sidebar, false, true), {true, false, false, false}},
             Case{view(SplitFold::OnePane, NavPane::Content, false, true), {false, true, false, false}},
             Case{view(SplitFold::OnePane, NavPane::Detail, false, true), {false, false, true, true}},
             Case{view(SplitFold::OnePane, NavPane::Sidebar, true, true), {true, false, false, false}},
             // A destination without the content column is its detail, with no way back.
             Case{view(SplitFold::OnePane, NavPane::Content, false, false), {false, false, true, false}},
         }) {
        SCOPED_TRACE(::testing::Message() << "fold " << static_cast<int>(c.view.fold) << " front "
                                          << static_cast<int>(c.view.front) << " hidden " << c.view.sidebar_hidden
                                          << " content " << c.view.content_shown);
        EXPECT_EQ(visible_panes(c.view), c.expected);
    }
}

// For the inner minimum the content column shrinks from 370 to 220, which gives 421 in all.
// two_panes takes the column at its full width, so one pane starts at 570.
TEST(SplitFold, TheLeastWidthsAreTheColumnsOwnMinimums) {
    NavProps props;
    props.list_column_width = 370;
    const SplitWidths shown = least_split_widths(props, true);
    EXPECT_EQ(shown.inner_minimum, 220 + 1 + 200) << "the column gives way down to its limit";
    EXPECT_EQ(shown.two_panes, 370 + 200);
    EXPECT_EQ(shown.sidebar, 240);
    EXPECT_EQ(least_split_widths(props, false).inner_minimum, 200) << "the detail alone";
    // Already narrower than 220, so the column keeps its 180 and the sum is 381.
    props.list_column_width = 180;
    EXPECT_EQ(least_split_widths(props, true).inner_minimum, 180 + 1 + 200);
    EXPECT_EQ(least_split_widths(NavProps{}, false).two_panes, 0) << "no column, never one pane";
}

// The same view runs through all steps, so each toggle starts from what the last one left. Once
// the host is folded the toggle swaps what stands alone, first the sidebar and then the content.
TEST(SplitFold, TheToggleHidesTheSidebarOfAWideHostAndShowsItAloneInAFoldedOne) {
    SplitView view{.fold = SplitFold::Wide, .content_shown = true};
    toggle_split_sidebar(view);
    EXPECT_EQ(visible_panes(view), (PaneVisibility{.content = true, .detail = true}));
    toggle_split_sidebar(view);
    EXPECT_EQ(visible_panes(view), (PaneVisibility{.sidebar = true, .content = true, .detail = true}));
    view.fold = SplitFold::OnePane;
    toggle_split_sidebar(view);
    EXPECT_EQ(visible_panes(view), (PaneVisibility{.sidebar = true}));
    toggle_split_sidebar(view);
    EXPECT_EQ(visible_panes(view), (PaneVisibility{.content = true}));
}

} // namespace
} // namespace kuv
