// Decorated surfaces: a container's fill, border, corner radii and shadow
// written as one generated CSS rule per widget, in a provider of its own
// installed for the default display until the widget goes. Palette roles are written as the
// theme's named colours, so dark style, high contrast and the accent colour
// reach them without regenerating anything.
#pragma once

#include <kuv/image/readout.hpp>
#include <kuv/spec/container_props.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kuv::gtk::theme {

// The named surfaces are drawn in the theme's own styles: a card as
// libadwaita draws one (its background, rounded corners and shade, and
// nothing of the other style fields), and the window's background (a
// cover's, and the card a sheet is shown in).

// A palette role without its own alpha as the theme's expression, anything
// else as "rgba(r,g,b,a)" resolved against the current palette.
std::string color_css(const Color& color);

// The declarations of the decoration for a box of that size; the border
// becomes an inset shadow when `border_as_shadow`, at most half the box's
// smaller side wide. Empty when it draws nothing.
std::string css_background(const ContainerProps& style, bool border_as_shadow, double width, double height);

// Installs (or reloads) the widget's rule under its class
// "kuv-surface-{address}" and keeps the style for later size changes.
void apply_surface_css(GtkWidget* widget, const ContainerProps& style);
// Only the fill changes; nothing happens when it is the recorded one.
void set_surface_background(GtkWidget* widget, const Fill& fill);
// The widget's box changed: a linear gradient's angle and stop positions
// follow the aspect, and a border its smaller side, so the rule is
// generated again when the text changes.
void set_surface_css(GtkWidget* widget, double width, double height);

// A widget that now has a background is marked as clipping, and its
// ancestors show overflow.
void mark_background_clip(GtkWidget* widget);
// When the widget is marked as clipping, each containing container not yet
// marked is marked and shows overflow, up to the first one already marked
// or not a container.
void show_overflow_of_ancestors(GtkWidget* widget);

// Every decorated widget's rule generated again (the appearance changed).
void refresh_surfaces();

// The solid colour the widget's decoration fills it with, resolved against
// the current palette; none without a decoration or for a gradient.
std::optional<Rgba> surface_fill_colour(GtkWidget* widget);

// The named style the widget's surface is drawn in, as its style classes say.
std::optional<ShownSurface> shown_surface(GtkWidget* widget);

// The widget's current rule text, or none without a decoration.
std::optional<std::string> surface_rule(GtkWidget* widget);

} // namespace kuv::gtk::theme
