/*
 * Decides how a split view folds at a given width and which panes it then shows.
 * least_split_widths turns the props into thresholds, split_fold_at compares a width with them and
 * with the present fold, and visible_panes reads the resulting fold together with the pane in
 * front. The present fold matters because unfolding takes more room than folding, so a width near
 * a threshold does not flip the layout back and forth.
 */
#include <kuv/tree/split_fold.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {
namespace {

constexpr double leave_fold_slack = 25;

} // namespace

double split_content_minimum(const NavProps& props) {
    return props.list_column_width ? std::min(*props.list_column_width, split_content_column_limit)
                                   : split_content_column_limit;
}

double split_first_sidebar_width(const NavProps& props) {
    // A NaN width is no width.
    if (!props.sidebar_width || std::isnan(*props.sidebar_width)) return split_initial_sidebar_width;
    return std::clamp(*props.sidebar_width, split_sidebar_minimum_width, split_sidebar_maximum_width);
}

SplitWidths least_split_widths(const NavProps& props, bool content_shown) {
    SplitWidths widths;
    widths.sidebar = split_first_sidebar_width(props);
    widths.inner_minimum = split_detail_minimum_width;
    // A shown content column needs its own minimum and one more divider beside the detail.
    if (content_shown) widths.inner_minimum += split_content_minimum(props) + split_divider_width;
    // Set only when the props give a list column width; split_fold_at considers a single pane only
    // when this is above zero.
    if (props.list_column_width) widths.two_panes = *props.list_column_width + split_detail_minimum_width;
    return widths;
}

bool split_is_compact(bool compact, double width, double inner_minimum, double sidebar_width) {
    // With an inner minimum of 600 and a sidebar of 250, a folded view stays compact until the
    // width reaches 875.
    if (compact) return width < inner_minimum + sidebar_width + leave_fold_slack;
    return width < inner_minimum + split_sidebar_minimum_width + 1;
}

SplitFold split_fold_at(SplitFold now, double width, const SplitWidths& widths) {
    if (widths.two_panes > 0) {
        // For a two-pane width of 500, the view drops to one pane below 501 and leaves it at 525.
        const bool one_pane = now == SplitFold::OnePane ? width < widths.two_panes + leave_fold_slack
                                                        : width < widths.two_panes + 1;
        if (one_pane) return SplitFold::OnePane;
    }
    return split_is_compact(now != SplitFold::Wide, width, widths.inner_minimum, widths.sidebar) ? SplitFold::Compact
                                                                                                : SplitFold::Wide;
}

PaneVisibility visible_panes(const SplitView& view) {
    if (view.fold == SplitFold::Wide)
        return {.sidebar = !view.sidebar_hidden, .content = view.content_shown, .detail = true};
    if (view.front == NavPane::Sidebar) return {.sidebar = true};
    if (view.fold == SplitFold::Compact) return {.content = view.content_shown, .detail = true};
    if (view.front == NavPane::Content && view.content_shown) return {.content = true};
    // Going back is offered only when there is a content pane to return to.
    return {.detail = true, .back = view.content_shown};
}

bool pane_shown(const PaneVisibility& shown, NavPane pane) {
    switch (pane) {
    case NavPane::Sidebar: return shown.sidebar;
    case NavPane::Content: return shown.content;
    case NavPane::Detail: return shown.detail;
    }
    return false;
}

void toggle_split_sidebar(SplitView& view) {
    // In the folded layouts the toggle swaps the front pane instead, and leaving the sidebar
    // brings Content forward even if Detail was in front before.
    if (view.fold == SplitFold::Wide) view.sidebar_hidden = !view.sidebar_hidden;
    else view.front = view.front == NavPane::Sidebar ? NavPane::Content : NavPane::Sidebar;
}

} // namespace kuv
