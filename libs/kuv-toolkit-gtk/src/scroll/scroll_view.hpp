// The scrolled window of a "kuv.scroll" node, built from its props, and
// moving its viewport where the tree asks.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/spec/scroll_target.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk {

// Scrolls only along the props' axis, with scroll bars unless the props
// hide them, and reports offsets and phases to the node when they ask. The
// framework lays the content out inside a plain `GtkFixed`, returned by
// `scroll_content_host`.
GtkWidget* build_scroll(const AnyValue& props, std::uint64_t node_key);
GtkWidget* scroll_content_host(GtkWidget* scroll);
// Lets the view scroll over the content's whole length along its axis; the
// other axis keeps following the view, so the window can still narrow.
void set_scrollable_extent(GtkScrolledWindow* scroll, Size content);

// Moves the viewport along its axis to the value; false for a widget that
// is no scroll view.
bool apply_scroll_value(GtkWidget* scroll, double value);

// Where the viewport shows now.
ev::Point viewport_origin(GtkScrolledWindow* scroll);

// Shows the content from `origin`, gliding there when asked to. Before GTK
// has allocated the view its adjustments may not know the content yet; the
// framework's layout does, so they are given its extent first.
void show_viewport_origin(GtkScrolledWindow* scroll, ev::Point origin, Size content, Size viewport, ScrollMotion motion);

} // namespace kuv::gtk
