/*
 * Changes and reports a window's state, size and options, and lists the display's monitors. A
 * state request goes to GTK at once, and a timer later reports the state the window settled in;
 * window_state_changed records it in the window's entry and sends it to the node. A content size
 * takes two passes: request_content_size sets a first guess and stores it in the shell record,
 * then content_allocated corrects it by the difference found. Without an entry no state is
 * reported, and without a shell record no correction follows.
 */
#include "../lib/pixel_sizes.hpp"
#include "shell_state.hpp"

#include "../lib/log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/title_bar.hpp>

#include <array>
#include <utility>
#include <dlfcn.h>

namespace kuv::gtk {
namespace {

bool surface_is_minimized(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    // A window that is not realized has no surface yet and counts as not minimized.
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
    return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

// GTK's "unset" (-1) for an absent size; the height counts the header bar
// above the content. Sizes are rounded to whole pixels, not cut: a content
// of 600.5 pixels needs 601.
std::pair<int, int> window_size(GtkWindow* window, std::optional<double> width, std::optional<double> height) {
    // The header bar is added before rounding, so the sum is rounded once: 600.4 plus a bar of 47
    // gives 647. An absent height stays -1 and gets no bar added.
    return {width ? detail::round_to_int(*width) : -1,
            height ? detail::round_to_int(*height + title_bar_height(window).value_or(0.0)) : -1};
}

// `gdk_monitor_get_description` arrived with GTK 4.10.
std::optional<std::string> monitor_description(GdkMonitor* monitor) {
    using Describe = const char* (*)(GdkMonitor*);
    // Looked up by name at run time, so the program also loads with an older GTK that lacks the
    // function; the result is kept for later calls. Without it, or without a description, the
    // monitor's model is used.
    static const auto describe = reinterpret_cast<Describe>(dlsym(RTLD_DEFAULT, "gdk_monitor_get_description"));
    if (describe)
        if (const char* text = describe(monitor)) return text;
    if (const char* model = gdk_monitor_get_model(monitor)) return model;
    return std::nullopt;
}

// Wayland gives clients no word of minimization.
bool display_reports_minimization(GtkWindow* window) {
    // The type is compared by name, which needs no Wayland backend header.
    return std::string_view(G_OBJECT_TYPE_NAME(gtk_widget_get_display(GTK_WIDGET(window)))) != "GdkWaylandDisplay";
}

void report_settled_state_later(GtkWindow* window) {
    // Window managers apply a request some time after it is made, so the state is read after a
    // delay. The reference is weak because the window may be gone by then.
    timeout_add_once(window_state_settle_ms, [weak = WeakRef<GtkWindow>(window)] {
        if (const auto alive = weak.get()) window_state_changed(alive.get(), true);
    });
}

} // namespace

// Several states can hold at once, so each case first leaves those that would hide the wanted one.
// A fullscreen window asked to be maximized leaves fullscreen first, since toplevel_state would
// otherwise go on answering Fullscreen.
void request_window_state(GtkWindow* window, WindowState wanted) {
    const auto entry = window_entry_for(window);
    // Read before the switch, because the cases below change the state. The hint covers displays
    // that do not report minimization.
    const bool minimized = (entry && entry->minimized_hint) || surface_is_minimized(window);
    const auto leave_fullscreen = [window] {
        if (gtk_window_is_fullscreen(window)) gtk_window_unfullscreen(window);
    };
    const auto restore = [window, minimized] {
        if (minimized) gtk_window_present(window);
    };
    switch (wanted) {
    case WindowState::Minimized:
        gtk_window_minimize(window);
        if (entry && !display_reports_minimization(window)) {
            // The hint must be set before the call below, which reads it through toplevel_state;
            // otherwise the window would still look unminimized and no change would be sent.
            entry->minimized_hint = true;
            window_state_changed(window, false);
        }
        break;
    case WindowState::Maximized:
        leave_fullscreen();
        restore();
        gtk_window_maximize(window);
        break;
    case WindowState::Fullscreen:
        restore();
        gtk_window_fullscreen(window);
        break;
    case WindowState::Normal:
        leave_fullscreen();
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        restore();
        break;
    }
    // Even a request that changed nothing gets an answer, because the later report is forced.
    report_settled_state_later(window);
}

std::string_view window_state_name(WindowState state) {
    // The names must stand in the order of the enum's values, which serve as the index.
    constexpr std::array<std::string_view, 4> names{"Normal", "Minimized", "Maximized", "Fullscreen"};
    return names[static_cast<std::size_t>(state)];
}

WindowState toplevel_state(GtkWindow* window, bool minimized_hint) {
    // The order decides between states that hold together: a minimized window that was maximized
    // is Minimized, and a fullscreen one that was maximized is Fullscreen.
    if (minimized_hint || surface_is_minimized(window)) return WindowState::Minimized;
    if (gtk_window_is_fullscreen(window)) return WindowState::Fullscreen;
    if (gtk_window_is_maximized(window)) return WindowState::Maximized;
    return WindowState::Normal;
}

void window_state_changed(GtkWindow* window, bool forced) {
    const auto entry = window_entry_for(window);
    if (!entry) return;
    const WindowState state = toplevel_state(window, entry->minimized_hint);
    const bool changed = state != entry->state;
    // Stored before the event is delivered, so a handler that leads back here with the same state
    // finds no change and sends nothing more, unless forced.
    entry->state = state;
    if (!changed && !forced) return;
    log::debug(detail::kToolkitLog, "gtk: window state {} {}", changed ? "now" : "settled at", window_state_name(state));
    deliver_event(entry->node_key, ev::WindowStateChanged{static_cast<std::uint8_t>(state)});
}

void apply_window_option(GtkWindow* window, const WindowOption& option) {
    std::visit(Overloaded{
                   [&](const window_option::DefaultSize& size) {
                       // With both sizes absent the default size stays as it is; passing -1 twice
                       // would unset it.
                       if (!size.width && !size.height) return;
                       const auto [width, height] = window_size(window, size.width, size.height);
                       gtk_window_set_default_size(window, width, height);
                   },
                   [&](const window_option::MinimumSize& size) {
                       const auto [width, height] = window_size(window, size.width, size.height);
                       gtk_widget_set_size_request(GTK_WIDGET(window), width, height);
                   },
                   [&](const window_option::Resizable& flag) { gtk_window_set_resizable(window, flag.value); },
                   [&](const window_option::Closable& flag) {
                       gtk_window_set_deletable(window, flag.value);
                       update_decoration_layout(window);
                   },
                   [&](const window_option::Minimizable& flag) {
                       // The flag is stored before the layout update, so the update can take it
                       // into account.
                       if (const auto shell = detail::window_shell_for(window)) shell->minimizable = flag.value;
                       update_decoration_layout(window);
                   },
                   [&](const window_option::Maximizable& flag) {
                       if (const auto shell = detail::window_shell_for(window)) shell->maximizable = flag.value;
                       update_decoration_layout(window);
                   },
                   [&](const window_option::Visible& flag) {
                       // Presenting also raises a window that is already visible, which setting
                       // the visibility alone would not do.
                       if (flag.value) gtk_window_present(window);
                       else gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
                   },
               },
               option);
}

namespace detail {

// For a content of 800 by 600 under a header bar of 47, the window is first set to 800 by 647.
// That size is kept with the request, so the later correction starts from it.
void request_content_size(GtkWindow* window, double width, double height) {
    const auto [window_width, window_height] = window_size(window, width, height);
    gtk_window_set_default_size(window, window_width, window_height);
    const int content_width = round_to_int(width), content_height = round_to_int(height);
    // A size no content can have is left as GTK clamps it.
    if (content_width <= 0 || content_height <= 0) return;
    if (const auto shell = window_shell_for(window))
        shell->content_request = WindowShell::ContentRequest{content_width, content_height, window_width, window_height};
}

void content_allocated(GtkWindow* window, int width, int height) {
    const auto shell = window_shell_for(window);
    if (!shell || !shell->content_request) return;
    // Taken out before the checks below, so a request is used up by the first allocation whatever
    // follows. This also keeps the correction's own allocation from starting another one.
    const auto request = *std::exchange(shell->content_request, std::nullopt);
    // The size of a maximized or fullscreen window is not its own choice, so the difference says
    // nothing about what surrounds the content.
    if (gtk_window_is_maximized(window) || gtk_window_is_fullscreen(window)) return;
    // If 600 was asked for and a menu bar of 30 left 570, the extra height is 30 and a window of
    // 647 becomes 677. A content larger than asked for gives a negative extra and shrinks the
    // window.
    const int extra_width = request.content_width - width;
    const int extra_height = request.content_height - height;
    if (extra_width == 0 && extra_height == 0) return;
    // GTK is allocating now: the window is resized after it.
    defer_idle([weak = WeakRef<GtkWindow>(window), request, extra_width, extra_height] {
        if (const auto alive = weak.get())
            gtk_window_set_default_size(alive.get(), request.window_width + extra_width, request.window_height + extra_height);
    });
}

} // namespace detail

bool display_supports_alpha() {
    GdkDisplay* display = gdk_display_get_default();
    // Both are needed: an RGBA visual holds the alpha, and a compositor blends it with what lies
    // behind.
    return display && gdk_display_is_composited(display) && gdk_display_is_rgba(display);
}

std::vector<MonitorInfo> monitor_list() {
    std::vector<MonitorInfo> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return monitors;
    GListModel* list = gdk_display_get_monitors(display);
    const guint count = g_list_model_get_n_items(list);
    for (guint i = 0; i < count; ++i) {
        // g_list_model_get_item returns a new reference, which adopt takes over and releases at
        // the end of the round.
        auto item = GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(list, i)));
        if (!item || !GDK_IS_MONITOR(item.get())) continue;
        GdkMonitor* monitor = GDK_MONITOR(item.get());
        MonitorInfo info;
        // Counts the monitors kept so far, not the list position, so skipped items leave no gap.
        // It is the id of a monitor without a connector name, "0" for the first.
        const std::size_t index = monitors.size();
        const char* connector = gdk_monitor_get_connector(monitor);
        info.id = connector ? connector : std::to_string(index);
        info.name = monitor_description(monitor);
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        info.x = geometry.x;
        info.y = geometry.y;
        info.width = geometry.width;
        info.height = geometry.height;
        info.scale = gdk_monitor_get_scale_factor(monitor);
        // GDK 4 names no primary monitor, so the first one listed is taken as the main one.
        info.main = index == 0;
        monitors.push_back(std::move(info));
    }
    return monitors;
}

} // namespace kuv::gtk
