// Finding the window's widgets by what a person sees on the screen.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::fixtures {

inline GtkWidget* find_widget(GtkWidget* at, const std::function<bool(GtkWidget*)>& match) {
    if (match(at)) return at;
    for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_widget(child, match)) return found;
    return nullptr;
}

// The label on the screen that reads the text.
inline GtkWidget* label_reading(GtkWidget* under, const std::string& text) {
    return find_widget(under, [&](GtkWidget* widget) {
        return GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && gtk_label_get_text(GTK_LABEL(widget)) == text;
    });
}

// Whether a pointer at the widget's middle reaches it: GTK has placed it
// where it is drawn (a list lays a new row out a frame after it shows it).
inline bool takes_pointer_at_middle(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    if (native == nullptr || !gtk_widget_get_mapped(widget) || gtk_widget_get_width(widget) <= 0) return false;
    const graphene_point_t middle{static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                  static_cast<float>(gtk_widget_get_height(widget)) / 2};
    graphene_point_t at{};
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &middle, &at)) return false;
    GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(native), at.x, at.y, GTK_PICK_DEFAULT);
    return picked != nullptr && (picked == widget || gtk_widget_is_ancestor(picked, widget));
}

inline void each_widget(GtkWidget* at, const std::function<void(GtkWidget*)>& visit) {
    visit(at);
    for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
        each_widget(child, visit);
}

// The titles the list's rows show on the screen, top to bottom: the first
// label of each row on display, or "" for a row that shows none.
inline std::vector<std::string> shown_titles(GtkWidget* list) {
    std::vector<std::pair<double, std::string>> rows;
    each_widget(list, [&](GtkWidget* widget) {
        if (std::string(G_OBJECT_TYPE_NAME(widget)) != "GtkListItemWidget") return;
        if (!gtk_widget_get_mapped(widget) || gtk_widget_get_height(widget) <= 0) return;
        std::string title;
        each_widget(widget, [&](GtkWidget* inside) {
            if (title.empty() && GTK_IS_LABEL(inside) && gtk_widget_get_mapped(inside) && gtk_widget_get_width(inside) > 0)
                title = gtk_label_get_text(GTK_LABEL(inside));
        });
        graphene_point_t top{};
        if (!gtk_widget_compute_point(widget, list, graphene_point_init(&top, 0, 0), &top)) return;
        rows.emplace_back(top.y, title);
    });
    std::ranges::sort(rows);
    std::vector<std::string> titles;
    for (auto& row : rows) titles.push_back(std::move(row.second));
    return titles;
}

// The menu open in the window, if any.
inline GtkWidget* open_menu(GtkWidget* window) {
    return find_widget(window, [](GtkWidget* widget) { return GTK_IS_POPOVER_MENU(widget) && gtk_widget_get_mapped(widget); });
}

} // namespace ostrel::fixtures
