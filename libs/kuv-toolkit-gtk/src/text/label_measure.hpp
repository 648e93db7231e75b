// The size a label asks for, from a Pango layout of its text laid out with
// the label's own wrapping, line limit and truncation.
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

#include <optional>

namespace kuv::gtk::text {

// The label's size for the proposal: as wide as its text up to the offered
// width, as high as the lines it then shows. None for a widget that is no
// `GtkLabel`.
std::optional<Size> measure_label(GtkWidget* widget, Proposal proposal);

} // namespace kuv::gtk::text
