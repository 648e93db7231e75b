// Windows presented as dialogs over another window, found by the content
// widget their node owns, with the time they were first shown: a capture
// of a dialog waits until its opening animation is over.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <optional>

namespace kuv::gtk::detail {

struct PresentedDialog {
    GtkWidget* dialog = nullptr;
    // When the dialog was first mapped; none before that.
    std::optional<std::chrono::steady_clock::time_point> presented_at;
};

// Remembers `dialog` as presented with `content`, until the content is
// destroyed.
void register_presented_dialog(GtkWidget* content, GtkWindow* dialog);

// The dialog whose content `content` is; none for any other widget.
std::optional<PresentedDialog> presented_dialog(GtkWidget* content);

} // namespace kuv::gtk::detail
