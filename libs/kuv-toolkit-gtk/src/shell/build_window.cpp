/*
 * Assembles an application window and connects it to the framework. A fixed root sits in a cell,
 * the cell in a toast overlay and the overlay in a column; the title-bar style decides whether a
 * header bar tops the column, controls float over it, or neither. What later code needs to find
 * again goes into a shell record, which is handed over once it is filled. From then on the cell's
 * allocations report the content size, and the window's signals report its state. The window is
 * returned without being presented.
 */
#include "../lib/pixel_sizes.hpp"
#include "../nav/covers.hpp"
#include "../lib/toolkit_state.hpp"
#include "edge_resize.hpp"
#include "shell_state.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {
namespace {

constexpr std::uint8_t kHeaderBarStyle = 0;
constexpr std::uint8_t kOverlayControlsStyle = 1;
// Stands in when the header bar measures less than 1, so the floating controls still get a strip
// to sit in.
constexpr double kFallbackTitleBarHeight = 47;
constexpr int kStylePriority = 600;

// Window controls floating over the top corners of the content.
GtkWidget* overlay_controls(GtkWidget* content, double inset, detail::WindowShell& shell) {
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
    for (const auto side : {GTK_PACK_START, GTK_PACK_END}) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        // The box is as high as the inset and the controls are centred in it, so they sit where a
        // title bar of that height would show them.
        gtk_widget_set_size_request(box, -1, detail::clamp_to_int(inset));
        gtk_widget_set_valign(box, GTK_ALIGN_START);
        gtk_widget_set_halign(box, side == GTK_PACK_START ? GTK_ALIGN_START : GTK_ALIGN_END);
        GtkWidget* controls = gtk_window_controls_new(side);
        gtk_widget_set_valign(controls, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_start(controls, 6);
        gtk_widget_set_margin_end(controls, 6);
        gtk_box_append(GTK_BOX(box), controls);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
        // Recorded so that a later change of the decoration layout reaches the floating controls
        // as well.
        shell.window_controls.emplace_back(controls);
    }
    return overlay;
}

void install_transparent_style(GtkWindow* window) {
    auto& state = detail::shell_state();
    // The style sheet goes in once for the display; the class added below is what applies it to a
    // single window.
    if (!state.transparent_css_installed) {
        state.transparent_css_installed = true;
        auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_css_provider_load_from_data(
            provider.get(), "window.kuv-transparent, window.kuv-transparent > * { background: none; box-shadow: none; }",
            -1);
        gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                                   kStylePriority);
    }
    gtk_widget_add_css_class(GTK_WIDGET(window), "kuv-transparent");
}

// Puts the header bar and content into the window by the title-bar style;
// answers whether the header bar sits above the content.
bool install_window_content(GtkWindow* window, GtkWidget* content_column, GtkWidget* header_bar,
                            const AppConfig& config) {
    // Filled step by step below and registered at the end, when the style's fields are set.
    auto shell = std::make_shared<detail::WindowShell>();
    shell->window = WeakRef<GtkWindow>(window);
    shell->header_bar = WeakRef<GtkWidget>(header_bar);
    shell->top_bars = WeakRef<GtkWidget>(content_column);
    // AdwToolbarView (libadwaita 1.4) is not available: a vertical box holds the top bar above the content.
    if (config.title_bar_style == kHeaderBarStyle) {
        gtk_box_prepend(GTK_BOX(content_column), header_bar);
        adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), content_column);
        shell->has_top_bar = true;
    } else if (config.title_bar_style == kOverlayControlsStyle) {
        // The bar is measured though it will not be shown: its natural height becomes the inset. A
        // height of 46 gives 46, a height of 0 gives the fallback of 47.
        const int measured = detail::natural_height(header_bar);
        const double inset = measured < 1 ? kFallbackTitleBarHeight : measured;
        adw_application_window_set_content(ADW_APPLICATION_WINDOW(window),
                                           overlay_controls(content_column, inset, *shell));
        shell->title_bar_inset = inset;
        // The shell record keeps only a weak reference; nothing else holds the unused bar.
        g_object_ref_sink(header_bar);
        // The window now owns that reference and releases it when it is finalized.
        g_object_set_data_full(G_OBJECT(window), "kuv-header-bar", header_bar, g_object_unref);
    } else {
        // With any other style the content stands alone, and the record's inset and top-bar flag
        // keep their defaults.
        adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), content_column);
        // Here too no parent takes the floating reference, so the window has to own the bar.
        g_object_ref_sink(header_bar);
        g_object_set_data_full(G_OBJECT(window), "kuv-header-bar", header_bar, g_object_unref);
    }

    gtk_window_set_resizable(window, config.resizable);
    if (!config.decorated) gtk_window_set_decorated(window, FALSE);
    if (config.background_style == kTransparentBackground) install_transparent_style(window);
    // Without decorations there are no borders to drag, so the window's own edges take over the
    // resizing.
    if (!config.decorated) attach_edge_resize(window);
    if (config.min_size) {
        // The configured minimum is meant for the content, so a header bar above it is added: 400
        // by 300 with a bar of 46 requests 400 by 346.
        const double extra = shell->has_top_bar ? detail::natural_height(header_bar) : 0;
        gtk_widget_set_size_request(GTK_WIDGET(window), detail::clamp_to_int(config.min_size->width),
                                    detail::clamp_to_int(config.min_size->height + extra));
    }
    // Read before the record is moved away, after which `shell` is null.
    const bool has_top_bar = shell->has_top_bar;
    detail::add_window_shell(std::move(shell));
    return has_top_bar;
}

// The framework hears the content's size whenever it changes.
void report_content_size(GtkWindow* window, GtkWidget* content_cell, std::uint64_t node_key) {
    // Starts at a size that the handler refuses, so the first real allocation always differs and
    // is reported.
    auto last = std::make_shared<std::pair<int, int>>(0, 0);
    cell::set_allocate_hook(content_cell, [last, node_key, weak = WeakRef<GtkWindow>(window)](int width, int height) {
        if (width <= 0 || height <= 0) return;
        // Runs at every allocation with a real size, even an unchanged one; only the event below
        // depends on a change.
        if (const auto alive = weak.get()) detail::content_allocated(alive.get(), width, height);
        if (*last == std::pair{width, height}) return;
        *last = {width, height};
        deliver_event(node_key, ev::ContentResized{static_cast<double>(width), static_cast<double>(height)});
        // Covers lie over the main window's content only; they are moved
        // after GTK's allocation, which must not change sizes under it.
        if (node_key == no_target) defer_idle([width, height] { nav::place_covers(width, height); });
    });
}

void watch_window_state(GtkWindow* window) {
    for (const char* signal : {"notify::maximized", "notify::fullscreened"})
        connect<void(GtkWindow*, GParamSpec*)>(
            window, signal, [](GtkWindow* window, GParamSpec*) { window_state_changed(window, false); });
    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::is-active", [](GtkWindow* window, GParamSpec*) {
        // Losing activation does not clear the entry, so it goes on naming the window that was
        // active last. A window that becomes active is not minimized, so the hint is dropped.
        if (gtk_window_is_active(window)) {
            *detail::toolkit_state().active_window.borrow() = WeakRef<GtkWindow>(window);
            if (const auto entry = window_entry_for(window)) entry->minimized_hint = false;
        }
        window_state_changed(window, false);
    });
    // The surface exists only once the window is realized, so its state can be watched from here
    // on and not when the window is built.
    connect<void(GtkWidget*)>(window, "realize", [](GtkWidget* widget) {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
        if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
        // The surface goes with the window, so its handler holds the window weakly.
        auto window = std::make_shared<WeakRef<GtkWindow>>(GTK_WINDOW(widget));
        connect<void(GdkToplevel*, GParamSpec*)>(surface, "notify::state", [window](GdkToplevel*, GParamSpec*) {
            if (auto alive = window->get()) window_state_changed(alive.get(), false);
        });
    });
}

} // namespace

BuiltWindow build_window(GtkApplication* application, const AppConfig& config,
                         std::optional<std::uint64_t> node_key) {
    // A window without a node reports to `no_target`, which also marks it as the main window when
    // covers are placed.
    const std::uint64_t key = node_key.value_or(no_target);
    GtkWindow* window = GTK_WINDOW(adw_application_window_new(application));
    gtk_window_set_title(window, config.title.c_str());
    track_pointer_kind(GTK_WIDGET(window));
    gtk_window_set_default_size(window, detail::clamp_to_int(config.default_size.width),
                                detail::clamp_to_int(config.default_size.height));

    GtkWidget* root = gtk_fixed_new();
    GtkWidget* content = cell::new_fill_cell();
    // The first argument is the child: the root goes into the cell, and the cell goes into the
    // toast overlay below.
    gtk_widget_set_parent(root, content);
    GtkWidget* header_bar = adw_header_bar_new();
    GtkWidget* toasts = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts), content);
    // Gives the content all the height that a header bar in the column leaves over.
    gtk_widget_set_vexpand(toasts, TRUE);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(column), toasts);
    install_window_content(window, column, header_bar, config);

    // The size hook sits on the cell and not on the window, so the reported size leaves out the
    // header bar.
    report_content_size(window, content, key);
    register_window(window, key);
    watch_window_state(window);
    return {window, root, header_bar};
}

} // namespace kuv::gtk
