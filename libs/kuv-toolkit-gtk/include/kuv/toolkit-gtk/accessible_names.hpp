// Names for the icon buttons of windows the toolkit library builds itself
// (libadwaita's About and preferences windows): GTK 4.8 names a button by
// its label or its content, and an icon-only button has neither, only the
// tooltip that says what it does.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace kuv::gtk {

// Gives each button under `root` without a label its tooltip as its name.
void name_icon_buttons_by_tooltip(GtkWidget* root);

// Names each widget of the kind under `root` (and `root` itself) that
// nothing named yet: a control those windows build inside a row or a header
// takes the name of what holds it.
void name_unnamed(GtkWidget* root, GType kind, std::string_view name);

// Names and hides what GTK 4.8 and libadwaita 1.2 leave to a class under
// `root` (and `root` itself): an image inside a row or a tab is decoration,
// which the row's or tab's title names, and is left out; a text view is
// named after the title of its page; a preferences group's list after the
// group's title, else its page's (an untitled group's list reads
// "GtkListBox"). Called again once a page's groups or rows change.
void name_library_parts(GtkWidget* root);

} // namespace kuv::gtk
