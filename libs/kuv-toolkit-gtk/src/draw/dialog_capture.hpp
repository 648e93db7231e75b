// Captures of presented dialogs: what a picture of a dialog shows, and when
// a dialog is ready to be captured at all.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::draw {

// A dialog is pictured once its opening animation has had this long.
inline constexpr std::chrono::milliseconds dialog_settle_time{400};

// The dialog whose content `view` is, as it shows on screen (its "sheet"
// when it has one), or `view` itself when it is no dialog's content.
// "dialog not presented" while the dialog has never been shown.
std::expected<std::vector<std::uint8_t>, std::string> capture_dialog(GtkWidget* view);

// The widget whose next paint a capture of `view` waits for: the dialog
// once it has been shown for `dialog_settle_time`, `view` itself when it is
// no dialog's content; none while the dialog is still opening.
std::optional<GtkWidget*> paint_target(GtkWidget* view);

} // namespace kuv::gtk::draw
