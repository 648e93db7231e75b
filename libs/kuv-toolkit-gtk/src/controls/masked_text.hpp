// A secure field's text kept out of GTK's hands. GTK 4.8 gives an entry's
// text to assistive technology whether it shows it or not: its Text
// interface hands it over, and every insertion is broadcast on the
// accessibility bus as it is typed. A masked entry therefore holds one mask
// character per character typed, which is all any client can read; the
// typed text is kept beside it in memory that is wiped when it changes, and
// the renderer reads it from there. The field can then stay in the
// accessible tree, found, named and read as the secure field it is.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace kuv::gtk {

// Starts or stops masking the editable's text. Started, the text it holds
// moves beside it and it shows masks; stopped, it shows the text again.
void mask_text(GtkWidget* editable, bool masked);

// The text typed into a masked editable; none while it is not masked.
std::optional<std::string> masked_text(GtkWidget* editable);

// The editable's text: what was typed, masked or not.
std::string editable_text(GtkWidget* editable);

// The text inside an entry or a password entry, which holds what the field
// shows and how; null for any other widget.
GtkText* entry_text(GtkWidget* widget);

// Whether an entry or a password entry shows dots in place of its
// characters; false for any other widget.
bool hides_characters(GtkWidget* widget);

} // namespace kuv::gtk
