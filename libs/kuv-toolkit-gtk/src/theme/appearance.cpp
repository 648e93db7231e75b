/*
 * Connects the desktop's style and font resolution notifications to the passes that restyle
 * generated widgets. Start-up first adopts the theme variable, then watches; from then on
 * notifications queue work at idle, where theme changes merge into one pass. The watch state is
 * kept per thread, while the adopted dark preference is a plain global.
 */
#include "appearance.hpp"

#include "../images/button_content.hpp"
#include "../images/pictures.hpp"
#include "../lists/list_item_row.hpp"
#include "../nav/nav_menu.hpp"
#include "../text/label_text.hpp"
#include "animations.hpp"
#include "surface_css.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

namespace kuv::gtk::theme {
namespace {

struct AppearanceWatch {
    // Set by the first watch_appearance on the thread and not cleared again, so signals are
    // connected once.
    bool watching = false;
    // True from the moment a pass is queued until just before it runs.
    bool refresh_pending = false;
    unsigned refreshes = 0;
};

AppearanceWatch& appearance_watch() {
    thread_local AppearanceWatch watch;
    return watch;
}

// Read by the main thread only, after start-up set it.
bool desktop_prefers_dark = false;


// Properties newer than the platform's libadwaita are watched only where
// the running one has them.
void watch_property(GObject* object, const char* property, void (*reaction)()) {
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(object), property)) return;
    connect<void(GObject*, GParamSpec*)>(object, (std::string("notify::") + property).c_str(),
                                         [reaction](GObject*, GParamSpec*) { reaction(); });
}

void install_viewport_rule() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    // The colour is named rather than fixed, so the rule follows light and dark without being
    // loaded again.
    static constexpr const char viewport_css[] = "viewport { background-color: @view_bg_color; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, viewport_css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display keeps its own reference to the provider, so the one from its creation is
    // released here.
    g_object_unref(provider);
}

} // namespace

void adopt_theme_variant(const env::Reader& env) {
    const auto theme = env("GTK_THEME");
    // An unset variable equals neither name, so it returns here too and the preference stays
    // false.
    if (theme != "Adwaita" && theme != "Adwaita:dark") return;
    desktop_prefers_dark = theme == "Adwaita:dark";
    g_unsetenv("GTK_THEME");
}

AdwColorScheme desktop_color_scheme() {
    return desktop_prefers_dark ? ADW_COLOR_SCHEME_PREFER_DARK : ADW_COLOR_SCHEME_DEFAULT;
}

void watch_appearance(const env::Reader& env) {
    auto& watch = appearance_watch();
    if (std::exchange(watch.watching, true)) return;
    control_animations(env);
    GObject* style = G_OBJECT(adw_style_manager_get_default());
    // Connected before the scheme is set below, so a switch to dark caused by that call also
    // queues a pass.
    for (const char* property : {"dark", "high-contrast", "accent-color"})
        watch_property(style, property, schedule_theme_refresh);
    // Deferred to idle, so the new layout does not run inside the setting's notification.
    if (GtkSettings* settings = gtk_settings_get_default())
        watch_property(G_OBJECT(settings), "gtk-xft-dpi", [] { defer_idle(refresh_text_scale); });
    // KUV_THEME takes precedence over the variant adopted from GTK_THEME, which is used only when
    // KUV_THEME is unset.
    if (const auto forced = env("KUV_THEME")) {
        if (*forced == "light")
            adw_style_manager_set_color_scheme(ADW_STYLE_MANAGER(style), ADW_COLOR_SCHEME_FORCE_LIGHT);
        else if (*forced == "dark")
            adw_style_manager_set_color_scheme(ADW_STYLE_MANAGER(style), ADW_COLOR_SCHEME_FORCE_DARK);
    } else {
        adw_style_manager_set_color_scheme(ADW_STYLE_MANAGER(style), desktop_color_scheme());
    }
    install_viewport_rule();
    // GTK takes its default direction from its own translations; the
    // program's locale decides, so mirrored widgets match the framework's layout.
    gtk_widget_set_default_direction(is_rtl() ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

void schedule_theme_refresh() {
    auto& watch = appearance_watch();
    // If dark and accent-color both change before the idle callback runs, the second call finds
    // the flag set and one pass serves both.
    if (std::exchange(watch.refresh_pending, true)) return;
    defer_idle([] {
        // Cleared before the pass, so a change arriving while it runs queues another instead of
        // being lost.
        appearance_watch().refresh_pending = false;
        refresh_theme_dependents();
    });
}

void refresh_theme_dependents() {
    ++appearance_watch().refreshes;
    // This comes first because the surfaces resolve their colours against the current palette; in
    // another order they would be written with the old one.
    refresh_appearance();
    refresh_surfaces();
    text::refresh_label_metrics();
    images::refresh_button_styles();
    images::refresh_pictures();
    lists::refresh_list_item_rows();
    nav::refresh_nav_menus();
}

// The labels are styled at the new resolution first, so the layout that
// the framework then runs measures them at their new size.
void refresh_text_scale() {
    text::refresh_label_metrics();
    text_scale_changed();
}

unsigned theme_refreshes_run() { return appearance_watch().refreshes; }

} // namespace kuv::gtk::theme
