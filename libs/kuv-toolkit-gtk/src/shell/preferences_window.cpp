#include "../lib/pixel_sizes.hpp"
#include "shell_state.hpp"

#include <kuv/localization/lookup.hpp>
#include <kuv/toolkit-gtk/accessible_names.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/preferences_window.hpp>

namespace kuv::gtk {

BuiltWindow build_preferences_window(GtkApplication* application, const AppConfig& config, std::uint64_t node_key) {
    GtkWindow* window = GTK_WINDOW(adw_preferences_window_new());
    if (application) gtk_window_set_application(window, application);
    gtk_window_set_title(window, config.title.c_str());
    // The main window stays usable beside the preferences, as beside any other window.
    gtk_window_set_modal(window, FALSE);
    gtk_window_set_default_size(window, detail::clamp_to_int(config.default_size.width),
                                detail::clamp_to_int(config.default_size.height));
    track_pointer_kind(GTK_WIDGET(window));

    // The root lies over the window's own content, unmapped: its slot
    // widgets only wait there until the pages take them.
    GtkWidget* root = gtk_fixed_new();
    GtkWidget* overlay = gtk_overlay_new();
    auto pages = GObjectPtr<GtkWidget>::share(adw_window_get_content(ADW_WINDOW(window)));
    adw_window_set_content(ADW_WINDOW(window), overlay);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), pages.get());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), root);
    gtk_widget_set_child_visible(root, FALSE);

    name_icon_buttons_by_tooltip(GTK_WIDGET(window));
    // The window's own search field shows no placeholder to be named by.
    name_unnamed(GTK_WIDGET(window), GTK_TYPE_SEARCH_ENTRY, localization::localize("kuv_search"));
    register_window(window, node_key);
    return {window, root, nullptr};
}

AdwPreferencesWindow* preferences_window_for(std::uint64_t node_key) {
    const auto windows = *detail::shell_state().window_entries.borrow();
    for (const auto& registered : windows) {
        if (registered.entry->node_key != node_key) continue;
        const auto window = registered.window.get();
        if (window && ADW_IS_PREFERENCES_WINDOW(window.get())) return ADW_PREFERENCES_WINDOW(window.get());
    }
    return nullptr;
}

} // namespace kuv::gtk
