/*
 * Derives the fold from the widths, then the visible panes from the fold, without keeping state:
 * the caller passes the current fold back in.
 */
#include "split_fold.hpp"

#include "nav_hosts.hpp"

namespace kuv::gtk::nav {
namespace {

constexpr double leave_fold_slack = 25;

} // namespace

bool split_is_compact(bool compact, double width, double inner_minimum, double sidebar_width) {
    // With an inner minimum of 400 and a sidebar of 250, a compact host turns wide at 675. A wide
    // one folds by the sidebar's minimum width instead.
    if (compact) return width < inner_minimum + sidebar_width + leave_fold_slack;
    return width < inner_minimum + sidebar_minimum_width + 1;
}

SplitFold split_fold_at(SplitFold now, double width, const SplitWidths& widths) {
    if (widths.two_panes > 0) {
        // With two_panes at 600, a wider fold drops to one pane below 601, and one pane is left at
        // 625.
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
    return {.detail = true, .back = view.content_shown};
}

} // namespace kuv::gtk::nav
