#include "main_window.hpp"

#include "../lib/log_targets.hpp"
#include "../lib/pixel_sizes.hpp"
#include "../lib/toolkit_state.hpp"
#include "../nav/covers.hpp"
#include "app_activity.hpp"

#include <kuv/base/log.hpp>
#include <kuv/ambient/ambient.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/spec/capture_scale.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/fonts.hpp>
#include <kuv/toolkit-gtk/icons.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

namespace kuv::gtk::detail {
namespace {

// What the content loses to a header bar whose height is not known yet.
constexpr double kAssumedTitleBarHeight = 47;

// For a capture the content gets exactly the configured size: the window
// grows by the header bar, corrected once the bar has its real height.
void size_for_capture(GtkWindow* window, GtkWidget* header_bar, const AppConfig& config) {
    const int measured = natural_height(header_bar);
    const double assumed = measured < 1 ? kAssumedTitleBarHeight : measured;
    gtk_window_set_default_size(window, clamp_to_int(config.default_size.width),
                                clamp_to_int(config.default_size.height + assumed));
    auto target = std::make_shared<WeakRef<GtkWindow>>(window);
    defer_idle([target, assumed, size = config.default_size] {
        auto alive = target->get();
        if (!alive) return;
        const double real = title_bar_height(alive.get()).value_or(0);
        if (real > 0 && real != assumed)
            gtk_window_set_default_size(alive.get(), clamp_to_int(size.width), clamp_to_int(size.height + real));
    });
}

gboolean on_main_close_request(GtkWindow* window, GtkApplication* application) {
    if (is_application_held()) {
        // A status item keeps the application: the window goes away until the next activation.
        deliver_event(no_target, ev::WindowCloseRequested{});
        gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
        return TRUE;
    }
    g_application_quit(G_APPLICATION(application));
    return FALSE;
}

} // namespace

void present_main_window(StartData start, GtkApplication* application) {
    const AppConfig& config = start.config;
    const BuiltWindow built = build_window(application, config, std::nullopt);
    GtkWindow* window = built.window;
    toolkit_state().main_window = WeakRef<GtkWindow>(window);

    if (const auto inset = overlay_title_bar_inset(window)) {
        log::debug(kShellLog, "gtk: overlay title bar inset {}", *inset);
        ambient::set_pending_safe_area(Insets{*inset, 0, 0, 0});
    }
    double title_bar = title_bar_height(window).value_or(0);
    if (title_bar < 1) title_bar = 0;
    const bool capturing = capture_scale().has_value();
    if (capturing && title_bar > 0) size_for_capture(window, built.header_bar, config);

    check_font_families(GTK_WIDGET(window));
    apply_icon_settings(window);
    nav::dismiss_covers_on_escape(window);

    auto app = std::make_shared<WeakRef<GtkApplication>>(application);
    connect<gboolean(GtkWindow*)>(window, "close-request", FALSE, [app](GtkWindow* window) -> gboolean {
        auto alive = app->get();
        return alive ? on_main_close_request(window, alive.get()) : FALSE;
    });

    const double width = config.default_size.width;
    const double height = config.default_size.height;
    const double content_height =
        (title_bar == 0 || capturing) ? height : std::max(height - kAssumedTitleBarHeight, 0.0);
    std::move(start.mount)(MountRequest{application, window, built.content_host, width, content_height, &config});

    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::is-active", [app](GtkWindow*, GParamSpec*) {
        if (auto alive = app->get()) schedule_activity_check(alive.get());
    });
    // Shown at once, the window's second frame would draw every icon again
    // (see `after_theme_changes`), on top of the rows that join it then.
    after_theme_changes([target = WeakRef<GtkWindow>(window)] {
        if (auto alive = target.get()) gtk_window_present(alive.get());
    });
}

bool bring_back_main_window() {
    auto window = toolkit_state().main_window.get();
    if (!window) return false;
    if (!gtk_widget_get_visible(GTK_WIDGET(window.get()))) gtk_window_present(window.get());
    return true;
}

} // namespace kuv::gtk::detail
