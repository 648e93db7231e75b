// Windows, presentation and appearance. The main window's root is mounted
// over the window shell's content host, and so is each secondary window's;
// dialogs are the dialog module's and popovers are in native_popovers.cpp;
// the status item and the launcher badge hand over to src/tray.
#include "../lib/log_targets.hpp"
#include "../lib/toolkit_state.hpp"
#include "../shell/presented_dialogs.hpp"
#include "../shell/role_colors.hpp"
#include "../shell/secondary_windows.hpp"
#include "../shell/shell_state.hpp"
#include "../shell/shown_watch.hpp"
#include "../shell/uri_launcher.hpp"
#include "../text/label_text.hpp"
#include "../theme/animations.hpp"
#include "../theme/appearance.hpp"
#include "../tray/launcher_badge.hpp"
#include "../tray/status_items.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/toolkit-gtk/application.hpp>
#include <kuv/toolkit-gtk/dialogs.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/preferences_window.hpp>
#include <kuv/toolkit-gtk/title_bar.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <adwaita.h>

#include <algorithm>
#include <cmath>

namespace kuv::gtk {
namespace {

WindowOption window_flag_option(const WindowFlagRequest& request) {
    switch (request.flag) {
    case WindowFlag::Resizable: return window_option::Resizable{request.on};
    case WindowFlag::Minimizable: return window_option::Minimizable{request.on};
    case WindowFlag::Maximizable: return window_option::Maximizable{request.on};
    case WindowFlag::Closable: return window_option::Closable{request.on};
    case WindowFlag::Visible: return window_option::Visible{request.on};
    }
    return window_option::Visible{request.on};
}

} // namespace

NodeId NativeTree::main_window() {
    if (m_nodes.windows().empty()) throw Panic("kuv: the tree has no window");
    return m_nodes.windows().front();
}

// A top-level window of the application around a new window root, or the
// preferences window when that is asked for. One presented as a dialog
// stands over the window the user is in; libadwaita here has no dialogs
// inside windows, and without any window to stand over it keeps its size.
WindowPresentation NativeTree::present_window(const AppConfig& description, std::uint8_t presentation) {
    const auto application = detail::toolkit_state().application.get();
    if (!application || !GTK_IS_APPLICATION(application.get())) return {WindowOutcome::Unsupported, NodeId{}};
    const NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<WindowRootDelegate>(), {}, kuv::NativeView::Without,
                                    kuv::MeasureBoundary::Stops, root_owner());
    GtkApplication* gtk_application = GTK_APPLICATION(application.get());
    const BuiltWindow built = presentation == kPreferencesDialogWindow
                                  ? build_preferences_window(gtk_application, description, root.packed())
                                  : build_window(gtk_application, description, root.packed());
    if (const auto inset = overlay_title_bar_inset(built.window)) {
        log::debug(detail::kShellLog, "gtk: overlay title bar inset {}", *inset);
        ambient::set_safe_area(root, Insets{*inset, 0, 0, 0});
    }
    if (presentation != 0) {
        if (GtkWindow* parent = detail::dialog_parent(opened_windows())) {
            gtk_window_set_transient_for(built.window, parent);
            detail::register_presented_dialog(built.content_host, built.window);
        } else {
            gtk_window_set_resizable(built.window, FALSE);
        }
    }
    detail::watch_secondary_window(built.window, root.packed());
    give_widget(root, *live(root), built.content_host);
    add_window(root, description.default_size.width, description.default_size.height);
    detail::watch_shown(built.window, root);
    if (!description.start_hidden) gtk_window_present(built.window);
    return {WindowOutcome::Created, root};
}

std::vector<GtkWindow*> NativeTree::opened_windows() {
    std::vector<GtkWindow*> opened;
    for (const NodeId window : m_nodes.windows()) {
        const Node* found = live(window);
        GtkRoot* root = found && found->widget ? gtk_widget_get_root(found->widget.get()) : nullptr;
        if (GTK_IS_WINDOW(root)) opened.push_back(GTK_WINDOW(root));
    }
    return opened;
}

GtkWindow* NativeTree::secondary_window(NodeId node_id) {
    const Node* found = live(node_id);
    if (!found || !found->widget || !m_nodes.is_window(node_id)) return nullptr;
    return detail::secondary_window_of(found->widget.get());
}

bool NativeTree::set_native_view(NodeId node_id, NativeHandle view, double width, double height) {
    Node* found = live(node_id);
    if (!found || !view) return false;
    auto* widget = static_cast<GtkWidget*>(view.get());
    if (!GTK_IS_WIDGET(widget)) return false;
    give_widget(node_id, *found, widget);
    sync_host(node_id);
    // A node given a view of its own is shown as a window of its own.
    m_nodes.add_window(node_id);
    note_window_size(node_id, width, height);
    return true;
}

// A window already listed keeps its size: sizes come from the window itself.
void NativeTree::add_window(NodeId node_id, double width, double height) {
    if (!live(node_id) || m_nodes.is_window(node_id)) return;
    m_nodes.add_window(node_id);
    // A window registered before its size is known keeps the size it has.
    if (width > 0 && height > 0) note_window_size(node_id, width, height);
}

void NativeTree::remove_window(NodeId node_id) { m_nodes.remove_window(node_id); }

void NativeTree::close_window(NodeId node_id) {
    // Found while the node is still listed: one of several windows is
    // unlisted before its subtree goes, and then is no window to `destroy`.
    GtkWindow* window = secondary_window(node_id);
    m_nodes.close_window(node_id, [&](NodeId closed) {
        if (window && !m_nodes.is_window(closed)) end_secondary_window(window);
        destroy(closed);
    });
    m_layout_dirty = true;
}

// Only a listed window takes a size; any other node is sized by its parent.
void NativeTree::note_window_size(NodeId node_id, double width, double height) {
    Node* found = live(node_id);
    if (!found || !m_nodes.is_window(node_id)) return;
    const Rect frame{0, 0, width, height};
    if (found->frame == frame) return;
    found->frame = frame;
    mark_needs_layout(node_id);
}

// The size is the content's, as a window fitted to its content asks for
// it: the window adds its header bar. A window root without a widget has no
// toolkit window to ask and takes the size all the same.
void NativeTree::resize_window(NodeId node_id, double width, double height) {
    const Node* found = live(node_id);
    if (!found) return;
    GtkRoot* root = found->widget ? gtk_widget_get_root(found->widget.get()) : nullptr;
    if (root && GTK_IS_WINDOW(root)) detail::request_content_size(GTK_WINDOW(root), width, height);
    note_window_size(node_id, width, height);
}

void NativeTree::set_window_state(NodeId node_id, WindowStateRequest request) {
    const Node* found = live(node_id);
    if (!found || !found->widget) return;
    GtkRoot* root = gtk_widget_get_root(found->widget.get());
    if (!root || !GTK_IS_WINDOW(root)) return;
    GtkWindow* window = GTK_WINDOW(root);
    std::visit(Overloaded{
                   // The two enumerations share their codes.
                   [&](WindowMode mode) { request_window_state(window, static_cast<WindowState>(mode)); },
                   // Sizes are the content's.
                   [&](const WindowSizeRequest& size) {
                       detail::request_content_size(window, std::round(size.width), std::round(size.height));
                   },
                   [&](const WindowMinimumSizeRequest& size) {
                       apply_window_option(window, window_option::MinimumSize{size.width, size.height});
                   },
                   [&](const WindowFlagRequest& request) { apply_window_option(window, window_flag_option(request)); },
               },
               request);
}

void NativeTree::set_title(NodeId node_id, std::string title) {
    const Node* found = live(node_id);
    if (!found || !found->widget) return;
    if (GtkRoot* root = gtk_widget_get_root(found->widget.get()); root && GTK_IS_WINDOW(root))
        gtk_window_set_title(GTK_WINDOW(root), title.c_str());
}

void NativeTree::present_modal(NodeId node_id) {
    if (GtkWindow* window = secondary_window(node_id)) gtk_window_present(window);
}

// The window's close request tells the framework, which then closes it.
void NativeTree::close_dialog(NodeId node_id) {
    if (GtkWindow* window = secondary_window(node_id)) gtk_window_close(window);
}

void NativeTree::window_drag_region(NodeId node_id, bool is_region) {
    const auto host = native_host(node_id);
    if (!host) {
        log::warn(detail::kTreeLog,
                  "window_drag_region found no native view under the target node; give the region a piece with a "
                  "native view (a background, a row)");
        return;
    }
    attach_window_drag(live(*host)->widget.get(), is_region);
}

// One `MonitorInfo` per monitor of the default display, the first one main.
std::vector<AnyValue> NativeTree::screens() {
    std::vector<AnyValue> listed;
    for (MonitorInfo& monitor : monitor_list()) listed.push_back(AnyValue::make<MonitorInfo>(std::move(monitor)));
    return listed;
}

void NativeTree::quit() {
    if (GApplication* application = g_application_get_default()) g_application_quit(application);
}

// Over the first active window of the tree, else over the main window's.
void NativeTree::present_dialog(std::uint64_t request, DialogRequest dialog) {
    GtkWindow* parent = nullptr;
    for (const NodeId window : m_nodes.windows()) {
        const Node* found = live(window);
        GtkRoot* root = found && found->widget ? gtk_widget_get_root(found->widget.get()) : nullptr;
        if (!root || !GTK_IS_WINDOW(root)) continue;
        if (!parent) parent = GTK_WINDOW(root);
        if (gtk_window_is_active(GTK_WINDOW(root))) {
            parent = GTK_WINDOW(root);
            break;
        }
    }
    gtk::present_dialog(request, dialog, parent);
}

void NativeTree::cancel_dialog(std::uint64_t request) { gtk::cancel_dialog(request); }

void NativeTree::open_url(std::string url) { detail::open_link(url); }

void NativeTree::refresh_native(bool) {}

// A count of 0 shows no count.
void NativeTree::set_badge_count(std::optional<std::int64_t> count) {
    LauncherProps props = LauncherBadge::current();
    props.count = count == 0 ? std::nullopt : count;
    LauncherBadge::update(props);
}

void NativeTree::set_badge_progress(BadgeProgress progress) {
    LauncherProps props = LauncherBadge::current();
    props.progress = progress.shown() ? std::optional(progress.fraction) : std::nullopt;
    props.urgent = progress.urgent() ? std::optional(true) : std::nullopt;
    LauncherBadge::update(props);
}

// A status item keeps the application running without windows only while
// the desktop shows it: without one the user could reach the process no more.
bool NativeTree::set_status_item(bool shown) {
    const bool on_desktop = shown && tray::status_items_on_desktop();
    if (shown && !on_desktop)
        log::warn(detail::kTreeLog, "gtk: the desktop shows no status item; the application ends with its last window");
    hold_application(on_desktop);
    return on_desktop;
}

void NativeTree::update_status_item(AnyValue status_item) {
    if (const auto* specs = status_item.get<std::vector<StatusItemSpec>>()) tray::show_status_items(*specs);
}

bool NativeTree::is_dark() { return adw_style_manager_get_dark(adw_style_manager_get_default()) != FALSE; }

Rgba NativeTree::role_color(PaletteRole role) { return detail::role_color(role); }

bool NativeTree::system_reduce_motion() { return theme::system_reduce_motion(); }

void NativeTree::set_color_scheme(ColorScheme scheme) {
    const AdwColorScheme native = scheme == ColorScheme::Light  ? ADW_COLOR_SCHEME_FORCE_LIGHT
                                  : scheme == ColorScheme::Dark ? ADW_COLOR_SCHEME_FORCE_DARK
                                                                : theme::desktop_color_scheme();
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), native);
}

// The text scale the desktop asks for through its font resolution, not
// the display's device pixels: a desktop's "large text" setting raises the
// resolution, and the labels grow with it.
double NativeTree::scale_factor() {
    const double scale = text::screen_resolution() / text::standard_resolution;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

SupportLevel NativeTree::capability(Cap cap) { return capability_level_of(cap); }

// A desktop program has no foreground, background or memory warning.
bool NativeTree::lifecycle_supported(LifecyclePhase phase) {
    return phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground &&
           phase != LifecyclePhase::DidReceiveMemoryWarning;
}

} // namespace kuv::gtk
