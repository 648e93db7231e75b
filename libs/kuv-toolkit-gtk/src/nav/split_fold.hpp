// How a split navigation host folds as its window narrows: all columns side
// by side, then without the sidebar, then one column at a time, the one the
// user went to last. Plain rules over widths, kept apart from the widgets.
#pragma once

#include <kuv/spec/navigation_props.hpp>

namespace kuv::gtk::nav {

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
    double sidebar = 0;
    // The content column's width beside the detail's minimum; 0 without a
    // content column, which never needs one pane.
    double two_panes = 0;
};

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

} // namespace kuv::gtk::nav
