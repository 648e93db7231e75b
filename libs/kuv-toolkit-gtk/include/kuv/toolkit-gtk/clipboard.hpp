// Putting a text on the desktop's clipboard through the desktop's own tool:
// "wl-copy" on Wayland, "xclip" on X11, the other one when the first fails.
// The tool gets the text on its standard input, with a fixed argument list
// and a time limit, so a hanging tool never holds the caller for long.
//
//   (void)kuv::gtk::copy_to_clipboard(row_value);
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::gtk {

inline constexpr std::chrono::milliseconds clipboard_time_limit{2000};

// Whether one of the tools took the text. Blocks until the last tool tried
// has ended or was stopped at the time limit.
bool copy_to_clipboard(std::string_view text, std::chrono::milliseconds time_limit = clipboard_time_limit);

// Runs one tool, found on the search path, with the text on its standard
// input and its output discarded; true exactly when it started, took the
// whole text and ended with status 0 within the time limit (else it is
// killed).
bool run_clipboard_tool(const std::string& program, const std::vector<std::string>& arguments, std::string_view text,
                        std::chrono::milliseconds time_limit);

} // namespace kuv::gtk
