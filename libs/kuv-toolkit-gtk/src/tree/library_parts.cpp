// What libadwaita's own windows and groups leave to their classes, named or
// hidden as their users need it.
#include "accessible_name.hpp"

#include <kuv/toolkit-gtk/accessible_names.hpp>

#include <adwaita.h>

#include <string>
#include <vector>

namespace kuv::gtk {
namespace {

// Inside a list row or a tab, which says its title: an image there only
// decorates. (The framework's own image nodes are pictures, never met here.)
bool in_named_part(GtkWidget* widget) {
    for (GtkWidget* above = gtk_widget_get_parent(widget); above; above = gtk_widget_get_parent(above)) {
        const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(above));
        if (role == GTK_ACCESSIBLE_ROLE_LIST_ITEM || role == GTK_ACCESSIBLE_ROLE_TAB) return true;
    }
    return false;
}

std::string window_title_in(GtkWidget* header) {
    if (ADW_IS_WINDOW_TITLE(header)) {
        const char* title = adw_window_title_get_title(ADW_WINDOW_TITLE(header));
        return title ? title : "";
    }
    for (GtkWidget* child = gtk_widget_get_first_child(header); child; child = gtk_widget_get_next_sibling(child))
        if (std::string title = window_title_in(child); !title.empty()) return title;
    return {};
}

// The title of the page that holds the widget: a preferences page's, the
// one its page's header bar shows, else the window's.
std::string page_title(GtkWidget* widget) {
    for (GtkWidget* above = widget; above; above = gtk_widget_get_parent(above)) {
        if (ADW_IS_PREFERENCES_PAGE(above)) {
            const char* title = adw_preferences_page_get_title(ADW_PREFERENCES_PAGE(above));
            if (title && *title) return title;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(above); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_HEADER_BAR(child) || ADW_IS_HEADER_BAR(child))
                if (std::string title = window_title_in(child); !title.empty()) return title;
        if (GTK_IS_WINDOW(above)) {
            const char* title = gtk_window_get_title(GTK_WINDOW(above));
            return title ? title : "";
        }
    }
    return {};
}

void collect_lists(GtkWidget* widget, std::vector<GtkWidget*>& lists) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_LIST_BOX(child)) lists.push_back(child);
        else collect_lists(child, lists);
    }
}

// A group's list is named by the group's title, else by its page's or
// window's title (the preferences window's search results have no title of
// their own).
void name_group_lists(GtkWidget* group) {
    const char* title = adw_preferences_group_get_title(ADW_PREFERENCES_GROUP(group));
    const std::string name = title && *title ? std::string(title) : page_title(group);
    if (name.empty()) return;
    std::vector<GtkWidget*> lists;
    collect_lists(group, lists);
    for (GtkWidget* list : lists) {
        gtk_accessible_reset_relation(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
        set_accessible_name(list, name);
    }
}

void name_after_page(GtkWidget* widget) {
    if (const std::string title = page_title(widget); !title.empty()) set_accessible_name(widget, title);
}

} // namespace

void name_library_parts(GtkWidget* root) {
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        name_library_parts(child);
    if (GTK_IS_IMAGE(root) && in_named_part(root)) hide_decoration(root);
    else if (GTK_IS_TEXT_VIEW(root)) name_after_page(root);
    else if (ADW_IS_PREFERENCES_GROUP(root)) name_group_lists(root);
}

} // namespace kuv::gtk
