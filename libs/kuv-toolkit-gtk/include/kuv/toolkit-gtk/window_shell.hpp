// The application's top-level windows: building one with its header bar and
// the content host that the framework's tree fills, the per-thread records of
// every window, and window state (normal, minimized, maximized, fullscreen)
// reported to the framework as `WindowStateChanged` events.
//
//   auto built = kuv::gtk::build_window(app, config, std::nullopt);
//   mount_root_into(built.content_host);
//   gtk_window_present(built.window);
#pragma once

#include <kuv/core/app_config.hpp>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv::gtk {

enum class WindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2, Fullscreen = 3 };
std::string_view window_state_name(WindowState state);

// One per window; shared between the window list and the window's handlers.
struct WindowEntry {
    // The window's node; `kuv::no_target` for the main window, which has none.
    std::uint64_t node_key = 0;
    WindowState state = WindowState::Normal;
    // Set when the framework minimized the window on a display that never
    // reports minimization; cleared when the window becomes active.
    bool minimized_hint = false;
};

struct BuiltWindow {
    GtkWindow* window = nullptr;
    // The fixed container that holds the window's root node.
    GtkWidget* content_host = nullptr;
    GtkWidget* header_bar = nullptr;
};

// Creates the window for the application from the configuration's title,
// size and chrome; `node_key` names the window's node (none: the main window).
BuiltWindow build_window(GtkApplication* application, const AppConfig& config, std::optional<std::uint64_t> node_key);

// Appends a record for the window (dropping records of windows that are gone).
void register_window(GtkWindow* window, std::uint64_t node_key);
// The record of a live window, none for a window never registered.
std::shared_ptr<WindowEntry> window_entry_for(GtkWindow* window);

// The window's state as the display reports it (the hint counting as minimized).
WindowState toplevel_state(GtkWindow* window, bool minimized_hint);
// Recomputes the state; when it changed, or when forced, logs it and reports
// `WindowStateChanged` for the window's node.
void window_state_changed(GtkWindow* window, bool forced);
// Puts the window in the state the framework asks for; a minimized window is
// brought back first. One second later the settled state is reported (forced),
// and on a display that never reports minimization, minimizing is reported at once.
void request_window_state(GtkWindow* window, WindowState wanted);
// How long after a request the settled state is reported.
inline constexpr std::uint32_t window_state_settle_ms = 1000;

// Height of the window's header bar when it sits above the content (its
// allocated height, else its natural height), 0 when it does not; none for a
// window without a shell record.
std::optional<double> title_bar_height(GtkWindow* window);
// Height reserved at the top of the content for overlay window controls.
std::optional<double> overlay_title_bar_inset(GtkWindow* window);

// The window that is the widget's root and its header bar, when that window
// shows a header bar above its content.
struct WindowAndHeader {
    GtkWindow* window;
    GtkWidget* header_bar;
};
std::optional<WindowAndHeader> window_of(GtkWidget* widget);

// One option that the framework sets on a window.
namespace window_option {
struct DefaultSize {
    std::optional<double> width, height;
};
struct MinimumSize {
    std::optional<double> width, height;
};
struct Resizable {
    bool value;
};
struct Minimizable {
    bool value;
};
struct Maximizable {
    bool value;
};
struct Closable {
    bool value;
};
struct Visible {
    bool value;
};
} // namespace window_option
using WindowOption = std::variant<window_option::DefaultSize, window_option::MinimumSize, window_option::Resizable,
                                  window_option::Minimizable, window_option::Maximizable, window_option::Closable,
                                  window_option::Visible>;
void apply_window_option(GtkWindow* window, const WindowOption& option);

// Whether the default display is composited and can show transparency.
bool display_supports_alpha();

struct MonitorInfo {
    std::string id;
    std::optional<std::string> name;
    double x = 0, y = 0, width = 0, height = 0;
    double scale = 1;
    bool main = false;
};
std::vector<MonitorInfo> monitor_list();

} // namespace kuv::gtk
