/*
 * Fits the desktop's button layout to what a window allows. The layout text is split into sides
 * and items, forbidden buttons are dropped, and the result goes to the header bar and the floating
 * controls named in the window's shell record.
 */
#include "shell_state.hpp"

#include <kuv/toolkit-gtk/title_bar.hpp>

#include <adwaita.h>

#include <vector>

namespace kuv::gtk {
namespace {

// The parts are views into `text`, which must outlive them. Empty parts are kept, and an empty
// text gives one empty part.
std::vector<std::string_view> split_layout(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool is_forbidden_control(std::string_view item, WindowControls controls) {
    // Other items, such as "menu", pass whatever the window allows.
    return (item == "close" && !controls.deletable) || (item == "minimize" && !controls.minimizable) ||
           (item == "maximize" && !controls.maximizable);
}

std::string desktop_layout() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return std::string(kDefaultDecorationLayout);
    gchar* layout = nullptr;
    g_object_get(settings, "gtk-decoration-layout", &layout, nullptr);
    std::string text = layout ? layout : std::string(kDefaultDecorationLayout);
    // `g_object_get` returns a copy that the caller must free.
    g_free(layout);
    return text;
}

} // namespace

std::string filter_decoration_layout(std::string_view layout, WindowControls controls) {
    std::string filtered;
    bool first_side = true;
    for (const auto side : split_layout(layout, ':')) {
        // The colon stays even when a side ends up empty, since it decides which side the buttons
        // are on. Without minimizing, "menu:minimize,close" becomes "menu:close"; without closing,
        // "close:menu" becomes ":menu".
        if (!std::exchange(first_side, false)) filtered += ':';
        bool first_item = true;
        for (const auto item : split_layout(side, ',')) {
            if (is_forbidden_control(item, controls)) continue;
            if (!std::exchange(first_item, false)) filtered += ',';
            filtered += item;
        }
    }
    return filtered;
}

bool apply_decoration_layout(GtkWindow* window, std::string_view layout) {
    const auto shell = detail::window_shell_for(window);
    if (!shell) return false;
    // The permissions are read at each call, so a change to them shows only after the layout is
    // applied again.
    const std::string filtered = filter_decoration_layout(
        layout, {shell->minimizable, shell->maximizable, gtk_window_get_deletable(window) != FALSE});
    if (auto header = shell->header_bar.get()) adw_header_bar_set_decoration_layout(ADW_HEADER_BAR(header.get()), filtered.c_str());
    for (const auto& weak : shell->window_controls)
        if (auto controls = weak.get()) gtk_window_controls_set_decoration_layout(GTK_WINDOW_CONTROLS(controls.get()), filtered.c_str());
    return true;
}

bool update_decoration_layout(GtkWindow* window) { return apply_decoration_layout(window, desktop_layout()); }

} // namespace kuv::gtk
