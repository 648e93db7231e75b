/*
 * Applies an icon theme folder and window icon name taken from the environment, and forwards
 * symbol icon lookups.
 */
#include <kuv/base/utf8.hpp>
#include <kuv/toolkit-gtk/icons.hpp>

#include "../images/button_content.hpp"

namespace kuv::gtk {

void apply_icon_settings(GtkWindow* window, const env::Reader& env) {
    const auto folder = env("KUV_ICON_THEME_DIR");
    const auto name = env("KUV_ICON_NAME");
    // One variable without the other, or text that is not UTF-8, changes nothing.
    if (!folder || !name || !utf8::is_valid(*folder) || !utf8::is_valid(*name)) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), folder->c_str());
    gtk_window_set_icon_name(window, name->c_str());
}

std::optional<std::string> symbol_icon_name(Symbol symbol) { return images::themed_symbol_icon(symbol); }

} // namespace kuv::gtk
