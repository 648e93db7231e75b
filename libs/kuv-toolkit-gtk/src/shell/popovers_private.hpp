// Popovers that show framework content beside an anchor widget, and toasts
// shown in the overlay nearest to a view.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string_view>

namespace kuv::gtk::detail {

// Shows the content in an autohiding popover below the anchor, sized to the
// content (rounded up); closing it by the user delivers `PopoverClosed` to
// the content's node key.
void show_popover(GtkWidget* anchor, GtkWidget* content, std::uint64_t content_key, double width, double height);

// Closes the popover that holds the widget without telling the framework,
// and lets go of its content. Nothing without a popover ancestor.
void dismiss_popover(GtkWidget* inside);

// Shows the text as a toast in the preferences window that holds the view,
// else in the nearest toast overlay; dropped without either.
void show_toast(GtkWidget* view, std::string_view text);

} // namespace kuv::gtk::detail
