// Two-pane arrangements: the resizable split ("kuv.split") and the
// inspector beside its content ("kuv.inspector"). Their panes
// ("kuv.split_pane", "kuv.inspector_pane") go to a side by their props.
#pragma once

#include <kuv/spec/navigation_props.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk::nav {

// An inspector never asks for more than this much width at creation.
inline constexpr double inspector_request_limit = 160;

GtkWidget* create_split(const SplitProps& props, std::uint64_t node_key);
GtkWidget* create_inspector(const InspectorProps& props);

// The share of its first pane a split's divider shows, once it is placed;
// none for any other widget.
std::optional<double> shown_split_fraction(GtkWidget* outer);
// Whether an inspector shows its inspector pane; none for any other widget.
std::optional<bool> shown_inspector_open(GtkWidget* outer);

// The divider position for a share of the paned's length: the length less
// the divider's pixel, times the fraction, rounded; none while the paned
// has no length.
std::optional<int> split_position(double length, double fraction);
// The divider position that gives an inspector its width.
int inspector_position(double container_width, double inspector_width, bool leading);

} // namespace kuv::gtk::nav
