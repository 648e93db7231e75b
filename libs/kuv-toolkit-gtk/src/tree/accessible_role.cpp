#include "accessible_role.hpp"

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
    if (record.role == Accessibility::role_none || record.role >= roles.size()) return;
    const GtkAccessibleRole role = roles[record.role];
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) != role)
        g_object_set(widget, "accessible-role", role, nullptr);
    if (role == GTK_ACCESSIBLE_ROLE_HEADING)
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LEVEL,
                                       std::max<int>(record.role_detail, 1), -1);
}

} // namespace kuv::gtk
