/*
 * Puts a node's accessibility record on its GTK widget as a name, accessible properties, states
 * and a role. show_accessibility writes each optional text only when the record holds it, then the
 * states, and passes the same record to show_accessible_role, which picks the role from a table
 * indexed by the role code. Nothing is stored here, so an absent text leaves on the widget what
 * was there before.
 */
#include "accessible_role.hpp"

#include "accessible_name.hpp"

#include <algorithm>
#include <array>

namespace kuv::gtk {
namespace {

// GTK's roles by the record's role code; code 0 (none) keeps the widget's own.
constexpr std::array<GtkAccessibleRole, Accessibility::role_count> roles{
    GTK_ACCESSIBLE_ROLE_WIDGET,   GTK_ACCESSIBLE_ROLE_BUTTON,    GTK_ACCESSIBLE_ROLE_SWITCH,
    GTK_ACCESSIBLE_ROLE_SLIDER,   GTK_ACCESSIBLE_ROLE_TEXT_BOX,  GTK_ACCESSIBLE_ROLE_HEADING,
    GTK_ACCESSIBLE_ROLE_IMG,      GTK_ACCESSIBLE_ROLE_METER,     GTK_ACCESSIBLE_ROLE_GROUP,
    GTK_ACCESSIBLE_ROLE_TREE,     GTK_ACCESSIBLE_ROLE_TREE_ITEM, GTK_ACCESSIBLE_ROLE_TAB,
    GTK_ACCESSIBLE_ROLE_TAB_LIST,
};

} // namespace

void show_accessible_role(GtkWidget* widget, const Accessibility& record) {
    // The bound check keeps the index below inside the table; an unknown code leaves the role
    // alone, as code 0 does.
    if (record.role == Accessibility::role_none || record.role >= roles.size()) return;
    const GtkAccessibleRole role = roles[record.role];
    // Showing the same record again must not set the role a second time, so only a difference is
    // written.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) != role)
        g_object_set(widget, "accessible-role", role, nullptr);
    // Outside the check above, so a new level arrives even when the role stays a heading; a
    // role_detail of 0 gives level 1.
    if (role == GTK_ACCESSIBLE_ROLE_HEADING)
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LEVEL,
                                       std::max<int>(record.role_detail, 1), -1);
}

void show_accessibility(GtkWidget* widget, const Accessibility& record) {
    // Scripts and the inspector know a widget by its identifier.
    if (record.identifier) gtk_widget_set_name(widget, record.identifier->c_str());
    if (record.label) set_accessible_name(widget, *record.label);
    if (record.description)
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                       spoken_text(*record.description).c_str(), -1);
    if (record.value_text)
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                       record.value_text->c_str(), -1);
    // A picture the record does not name is decoration.
    const bool decoration = GTK_IS_PICTURE(widget) && !record.label;
    // Written on each call, so clearing the record's flag takes the state back; an unnamed picture
    // stays hidden even then.
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, record.hidden || decoration, -1);
    hide_secret_text(widget, record.hidden);
    // Unset writes nothing: a false here would present the widget as selectable but not selected.
    if (record.selected != Accessibility::selected_unset)
        gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_SELECTED,
                                    record.selected == Accessibility::selected_true, -1);
    show_accessible_role(widget, record);
}

} // namespace kuv::gtk
