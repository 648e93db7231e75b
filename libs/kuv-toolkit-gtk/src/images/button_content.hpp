// What a button node shows: its title, a symbol or named icon with or
// without the title, its appearance or tint, and its toggled state. The
// content is kept per button so a later restyle can build it again.
#pragma once

#include "button_records.hpp"

#include <kuv/spec/button_props.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace kuv::gtk::images {

// The first icon name of the symbol that the default display's icon theme
// has, or none.
std::optional<std::string> themed_symbol_icon(Symbol symbol);

// A new image of the symbol drawn from its document in memory, in the
// appearance's foreground (white when dark, dark grey when light), or null
// for a symbol without a drawing.
GtkWidget* symbol_image(Symbol symbol);

// Replaces the button's child: the title alone, the icon alone (the title
// then its tooltip) or the icon beside the title; an icon that does not
// resolve shows the title. The accessible label is the title.
void set_button_content(GtkWidget* button, const ButtonContent& content);
std::optional<ButtonContent> button_content(GtkWidget* button);

// The checked state flag with the accessible pressed state.
void set_button_checked(GtkWidget* button, bool checked);

// Plain and suggested appearances as the theme's classes; a tint as the
// button's own background with a contrasting text colour.
void apply_button_style(GtkWidget* button, const ButtonStyle& style);

// Every styled button's style and content applied again (the appearance
// changed: symbol images and tints follow it).
void refresh_button_styles();

void show_button_props(GtkWidget* button, const ButtonProps& props);
void apply_button_update(GtkWidget* button, const ButtonUpdate& update);

} // namespace kuv::gtk::images
