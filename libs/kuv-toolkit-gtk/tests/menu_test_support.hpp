// Shared by the menu tests: menu rows in one line, and finding widgets and
// rows in what GTK built.
#pragma once

#include "gtk_fixture.hpp"

#include <kuv/menu/menu.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv::gtk::testing {

inline MenuItem menu_row(std::string title, std::uint64_t action, std::optional<MenuRole> role = std::nullopt) {
    MenuItem row;
    row.title = std::move(title);
    row.action = action;
    row.role = role;
    return row;
}

inline GtkWidget* find_of_type(GtkWidget* widget, const char* type_name) {
    return find_widget(widget, [&](GtkWidget* w) { return std::string(G_OBJECT_TYPE_NAME(w)) == type_name; });
}

inline std::optional<std::string> menu_text(GMenuModel* model, int index, const char* attribute) {
    gchar* value = nullptr;
    if (!g_menu_model_get_item_attribute(model, index, attribute, "s", &value)) return std::nullopt;
    std::string text = value;
    g_free(value);
    return text;
}

// Every row's label and action, sections and submenus walked.
inline void collect_rows(GMenuModel* model, std::vector<std::pair<std::string, std::string>>& rows) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU})
            if (auto nested = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(model, i, link)))
                collect_rows(nested.get(), rows);
        const auto label = menu_text(model, i, G_MENU_ATTRIBUTE_LABEL);
        const auto action = menu_text(model, i, G_MENU_ATTRIBUTE_ACTION);
        if (label && action) rows.emplace_back(*label, *action);
    }
}

// A shown row of a popover menu by its label.
inline GtkWidget* model_button(GtkWidget* inside, const std::string& label) {
    return find_widget(inside, [&](GtkWidget* w) {
        if (std::string(G_OBJECT_TYPE_NAME(w)) != "GtkModelButton" || !gtk_widget_get_mapped(w)) return false;
        gchar* text = nullptr;
        g_object_get(w, "text", &text, nullptr);
        const bool match = text && label == text;
        g_free(text);
        return match;
    });
}

} // namespace kuv::gtk::testing
