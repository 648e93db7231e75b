// The divider: a line drawn only, never a pointer target.
#include "controls/controls.hpp"

#include <kuv/spec/divider_axis.hpp>
#include <kuv/spec/placeholder.hpp>

namespace kuv::gtk {

GtkWidget* build_divider(const AnyValue& props) {
    const auto* axis = props.get<DividerAxis>();
    GtkWidget* separator = nullptr;
    // Props that hold no DividerAxis still yield a widget: the mismatch is reported and a
    // horizontal line stands in, so the caller gets a separator either way.
    if (!axis) {
        separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        placeholder::report("kuv.divider", "gtk");
    } else {
        separator = gtk_separator_new(*axis == DividerAxis::Vertical ? GTK_ORIENTATION_VERTICAL
                                                                     : GTK_ORIENTATION_HORIZONTAL);
    }
    // Pointer picking passes over the line to whatever lies beneath it.
    gtk_widget_set_can_target(separator, FALSE);
    return separator;
}

} // namespace kuv::gtk
