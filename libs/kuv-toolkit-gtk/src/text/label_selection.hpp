// A selectable label's selection made observable: each change of the
// selected byte range is delivered to the label's node as
// `TextSelectionChanged`, a cleared selection as (0, 0), once.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::text {

// Registers the label with a fresh "no selection" record and connects the
// checks (pointer, keys, touch, focus, cursor moves, new text).
void track_label_selection(GtkWidget* label, std::uint64_t node_key);

} // namespace kuv::gtk::text
