// How a split navigation host folds as its window narrows: all columns side
// by side, then without the sidebar, then one column at a time, the one the
// user went to last. Plain rules over widths, kept apart from the widgets,
// so every tree folds a host at the same widths.
//
//   const SplitWidths widths = least_split_widths(props, view.content_shown);
//   view.fold = split_fold_at(view.fold, width, widths);
//   const PaneVisibility shown = visible_panes(view);
#pragma once

#include <kuv/spec/navigation_props.hpp>

namespace kuv {

// The columns never get narrower than these.
inline constexpr double split_sidebar_minimum_width = 160;
inline constexpr double split_detail_minimum_width = 200;
// The sidebar's width until the user drags it, unless the host is given one.
inline constexpr double split_initial_sidebar_width = 240;
// The widest the user can drag the sidebar.
inline constexpr double split_sidebar_maximum_width = 400;
// A content column gives way down to this width before the host folds.
inline constexpr double split_content_column_limit = 220;
// The divider between two columns.
inline constexpr double split_divider_width = 1;

enum class SplitFold : std::uint8_t {
    // Sidebar (unless the user hid it), content column and detail.
    Wide,
    // The sidebar does not fit: content column and detail; the sidebar toggle
    // shows the sidebar alone.
    Compact,
    // Content column and detail do not fit side by side either: one column
    // at a time.
    OnePane,
};

struct SplitWidths {
    // The inner columns' minimum width, as measured.
    double inner_minimum = 0;
    // The sidebar's width as the user left it.
    double sidebar = split_initial_sidebar_width;
    // The content column's width beside the detail's minimum; 0 without a
    // content column, which never needs one pane.
    double two_panes = 0;
};

// The content column's narrowest width: its declared width, at most the limit.
double split_content_minimum(const NavProps& props);

// The sidebar's first width: the host's own, kept between the sidebar's
// narrowest and widest, else the initial width.
double split_first_sidebar_width(const NavProps& props);

// The widths of a host whose columns' contents ask for no more than the
// columns' own minimums, the sidebar at its first width.
SplitWidths least_split_widths(const NavProps& props, bool content_shown);

// Whether a host of this inner minimum width and sidebar width should be
// compact at an outer width, given whether it is now: it enters below the
// sidebar's minimum and leaves only with room for the remembered sidebar
// width and some slack, so a width between the two does not flicker.
bool split_is_compact(bool compact, double width, double inner_minimum, double sidebar_width);

// The fold at an outer width, given the fold now; each narrower fold is
// left only with some slack, so a width at a threshold does not flicker.
SplitFold split_fold_at(SplitFold now, double width, const SplitWidths& widths);

// What the host shows.
struct PaneVisibility {
    bool sidebar = false;
    bool content = false;
    bool detail = false;
    // The way back from the detail to the content column.
    bool back = false;
    friend bool operator==(const PaneVisibility&, const PaneVisibility&) = default;
};

struct SplitView {
    SplitFold fold = SplitFold::Wide;
    // The column the user went to last; only a folded host reads it.
    NavPane front = NavPane::Content;
    bool sidebar_hidden = false;
    bool content_shown = false;
};

PaneVisibility visible_panes(const SplitView& view);

// Whether the pane shows in this view.
bool pane_shown(const PaneVisibility& shown, NavPane pane);

// The sidebar toggle: a wide host hides or shows its sidebar; a folded one
// shows the sidebar alone or goes back from it.
void toggle_split_sidebar(SplitView& view);

} // namespace kuv
