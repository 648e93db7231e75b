// The window shell's per-thread records: one entry per window for its state
// and one shell record per window for its title-bar parts. Both hold the
// window weakly and are pruned whenever a record is added.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace kuv::gtk::detail {

struct WindowShell {
    WeakRef<GtkWindow> window;
    WeakRef<GtkWidget> header_bar;
    // Whether the header bar sits above the content (title-bar style 0).
    bool has_top_bar = false;
    // Height kept free for overlay window controls (title-bar style 1).
    std::optional<double> title_bar_inset;
    std::vector<WeakRef<GtkWidget>> window_controls;
    // The vertical box of top bars above the content (header bar, menu bar).
    WeakRef<GtkWidget> top_bars;
    bool minimizable = true;
    bool maximizable = true;
    // A content size asked for, with the window size set for it, until the
    // content's next allocation shows what else stands around it.
    struct ContentRequest {
        int content_width, content_height;
        int window_width, window_height;
    };
    std::optional<ContentRequest> content_request;
};

struct RegisteredWindow {
    WeakRef<GtkWindow> window;
    std::shared_ptr<WindowEntry> entry;
};

struct ShellState {
    BorrowCell<std::vector<RegisteredWindow>> window_entries{{}, "kuv-toolkit-gtk: window list already in use"};
    BorrowCell<std::vector<std::shared_ptr<WindowShell>>> shells{{}, "kuv-toolkit-gtk: window shells already in use"};
    // Whether the transparent-window style sheet was added for the display.
    bool transparent_css_installed = false;
};

ShellState& shell_state();

void add_window_shell(std::shared_ptr<WindowShell> shell);
std::shared_ptr<WindowShell> window_shell_for(GtkWindow* window);

// Sizes the window for content of that size: the header bar is added at
// once; what else stands around the content (a menu bar, the borders of
// client-side decorations) is added when the content's next allocation
// shows it (`content_allocated`), so a size read from the content comes back
// as the same size.
void request_content_size(GtkWindow* window, double width, double height);
// Each allocation of the window's content: corrects the window's size once
// after `request_content_size`.
void content_allocated(GtkWindow* window, int width, int height);

} // namespace kuv::gtk::detail
