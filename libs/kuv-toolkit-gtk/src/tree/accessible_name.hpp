// A widget's accessible name, where assistive technology looks for it: on
// the widget, on the part of a composite control that takes focus (a
// drop-down's button, a menu button's, which GTK reads with what the button
// shows, as a date picker's date; a text area's view), on the rows of a list
// inside its scroller, and on the list row a row's content fills.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace kuv::gtk {

// Names the widget as spoken text (without isolation marks).
void set_accessible_name(GtkWidget* widget, std::string_view name);

// A label is named by its text; where the text holds isolation marks, by
// the text without them.
void name_shown_text(GtkWidget* label, std::string_view text);

// The text a label shows. Isolation marks keep a placeable's direction apart
// from the text around it; in a text with nothing right-to-left in it, shown
// left to right, they change nothing on the screen, and a screen reader that
// reads the label's text would read them: there they are left out.
std::string shown_label_text(GtkWidget* label, std::string_view text);

// Names the widget by its placeholder while nothing else names it: the
// placeholder says what the field is for.
void name_by_placeholder(GtkWidget* widget, std::string_view placeholder);

// Leaves a secure entry out of the accessible tree unless it masks its text
// (`mask_text`). GTK 4.8 hands an entry's text to assistive technology even
// when the entry shows dots (for a password entry as well), and any client
// of the bus could read it. Once its text shows again, the entry is hidden
// only as its accessibility record says (`hidden_by_record`, kept from the
// last call that gave it).
void hide_secret_text(GtkWidget* entry, std::optional<bool> hidden_by_record = std::nullopt);

// Leaves an image that only decorates (a row's icon, a button's, a mark)
// out of the accessible tree: GTK 4.8 names an image nothing names by its
// class, and a screen reader would read that out.
void hide_decoration(GtkWidget* image);

// Makes a paned read as a group of its panes, as a box does, which nothing
// names: GTK 4.8 reads it as a focusable filler named by its class. Called
// before assistive technology reads the widget, which keeps a role it read.
void read_as_group(GtkWidget* paned);

// Names a region (a status message) by the texts of the labels it shows,
// and again as they change: GTK 4.8 would name it by its class.
void name_by_shown_labels(GtkWidget* region);

// Tells the chosen option of a drop-down as the description of the button
// that takes the focus: GTK 4.8 names that button by the drop-down's name
// alone, and a screen reader would not say what it shows.
void describe_chosen_option(GtkWidget* drop_down, std::string_view option);

// Gives the list row around the cell the name of the cell's content, once
// the content is placed in it.
void name_row_after_content(GtkWidget* cell);

} // namespace kuv::gtk
