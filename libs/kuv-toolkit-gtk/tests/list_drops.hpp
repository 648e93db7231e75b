// Drags a list row onto another through the real drag source and drop
// target handlers of a native list view, as GTK calls them for a drop.
#pragma once

#include "lists/list_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::testing {

template <class Controller>
Controller* controller_of(GtkWidget* widget, GType type) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    Controller* found = nullptr;
    for (guint n = 0; n < g_list_model_get_n_items(controllers) && !found; ++n) {
        auto* controller = g_list_model_get_item(controllers, n);
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) found = static_cast<Controller*>(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// Starts a drag on the row `from` (its cell `from_cell`) and drops it in the
// middle of the cell `onto` of the list `outer`; answers whether the list
// took the drop.
inline gboolean drop_row_onto(GtkWidget* outer, GtkWidget* from_cell, std::uint64_t from, GtkWidget* onto) {
    auto* source_controller = controller_of<GtkDragSource>(from_cell, GTK_TYPE_DRAG_SOURCE);
    EXPECT_NE(source_controller, nullptr) << "the row can be dragged";
    if (source_controller == nullptr) return FALSE;
    GdkContentProvider* provider = nullptr;
    g_signal_emit_by_name(source_controller, "prepare", 4.0, 4.0, &provider);
    EXPECT_NE(provider, nullptr);
    if (provider) g_object_unref(provider);
    GtkWidget* view = GTK_WIDGET(lists::list_view_of(outer));
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(gtk_widget_get_parent(onto), view, &bounds));
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_UINT64);
    g_value_set_uint64(&value, from);
    gboolean accepted = FALSE;
    g_signal_emit_by_name(controller_of<GtkDropTarget>(view, GTK_TYPE_DROP_TARGET), "drop", &value, 10.0,
                          static_cast<double>(bounds.origin.y + bounds.size.height / 2), &accepted);
    g_signal_emit_by_name(source_controller, "drag-end", nullptr, FALSE);
    g_value_unset(&value);
    return accepted;
}

} // namespace kuv::gtk::testing
