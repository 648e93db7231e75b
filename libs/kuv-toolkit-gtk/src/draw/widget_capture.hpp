// A widget rendered as it looks now, as PNG bytes: screenshots of windows
// for automation and tests.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::draw {

// The widget's rendering by its window's own renderer. With a scale the
// picture is enlarged by it and laid over an opaque background in the
// appearance's window colour; without one, what the widget leaves empty
// stays transparent. Errors: "zero-size window", "empty render node",
// "no native", "no renderer".
std::expected<std::vector<std::uint8_t>, std::string> capture_png(GtkWidget* widget, std::optional<double> scale);

// The same at the process's capture scale (read once per process).
std::expected<std::vector<std::uint8_t>, std::string> capture_png(GtkWidget* widget);

// The widget's area of its window's rendering, at the capture scale or
// else at its own size: what the user sees there, the window's background
// included where the widget draws nothing. Errors as capture_png's.
std::expected<std::vector<std::uint8_t>, std::string> capture_in_window(GtkWidget* widget);

} // namespace kuv::gtk::draw
