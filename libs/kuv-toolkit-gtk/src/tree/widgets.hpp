// The widgets the native tree creates for its nodes, one builder per
// built-in piece kind, and the child slots they offer.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kuv::gtk {

// A new floating widget for a node of the kind: built in, else from the
// registry, else a placeholder label that names the kind. User interaction
// is delivered as events for the node key.
GtkWidget* create_widget(const RendererRegistry& renderers, std::string_view kind, const AnyValue& props,
                         std::uint64_t node_key);

// The widget a node's widget holds its children's widgets in, or null when
// it holds none.
GtkWidget* child_host(GtkWidget* widget);

// Puts the child into the host (after `previous`, first when null) or
// takes it out; the child must not be in another host.
void host_child(GtkWidget* host, GtkWidget* child, GtkWidget* previous);
void unhost_child(GtkWidget* host, GtkWidget* child);
// The widgets a host holds now, in order.
std::vector<GtkWidget*> hosted_widgets(GtkWidget* host);

// How a slider's widget shows its range and value now; none for any other
// widget.
std::optional<SliderShape> shown_slider(GtkWidget* widget);
// Sets a control's value: a slider's position, a switch's state, a
// progress bar's fraction.
void show_widget_value(GtkWidget* widget, double value);

} // namespace kuv::gtk
