// What sits in and around a window's title bar: which window controls it
// shows (the desktop's decoration layout less the buttons the window's
// options forbid), drag regions that move the window, and the title-bar
// double-click and window-menu gestures of those regions.
//
//   kuv::gtk::apply_window_option(window, kuv::gtk::window_option::Minimizable{false});
//   // the header bar now shows "menu:maximize,close" for the default layout
//   kuv::gtk::attach_window_drag(toolbar_background, true);
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace kuv::gtk {

// Used when GTK has no settings object or the setting is unset.
inline constexpr std::string_view kDefaultDecorationLayout = "menu:minimize,maximize,close";

struct WindowControls {
    bool minimizable = true;
    bool maximizable = true;
    bool deletable = true;
};

// Drops "close", "minimize" and "maximize" (exact, case-sensitive names) when
// the window may not do that; every other item, empty ones included, and
// every side stay where they were.
std::string filter_decoration_layout(std::string_view layout, WindowControls controls);

// Sets the filtered layout on the window's header bar and window-controls
// widgets; false for a window without a shell record.
bool apply_decoration_layout(GtkWindow* window, std::string_view layout);
// The same from the desktop's "gtk-decoration-layout" setting.
bool update_decoration_layout(GtkWindow* window);

// Makes the widget a region that moves its window when dragged past GTK's
// drag threshold, runs the title-bar action on a primary double click and
// shows the window menu on a secondary click; `false` takes that away.
void attach_window_drag(GtkWidget* widget, bool enabled);

enum class TitleBarAction { ToggleMaximize, Minimize, Menu, NoAction };
// The action named by "gtk-titlebar-double-click"; unset means toggle-maximize.
TitleBarAction title_bar_action(std::string_view setting);

} // namespace kuv::gtk
