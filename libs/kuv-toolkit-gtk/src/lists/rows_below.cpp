/*
 * Sends a plain Down key in a field to the list that lies under it on screen. Each press walks the
 * window's widget tree afresh, compares bounds measured in the root's coordinates, and hands the
 * nearest match to `focus_list`. Nothing is remembered between presses, so lists may come, go or
 * move. When no list fits, or `focus_list` reports false, the handler returns false and the key
 * goes on to GTK.
 */
#include "rows_below.hpp"

#include "list_view.hpp"

#include <kuv/toolkit-gtk/signal.hpp>

#include <optional>

namespace kuv::gtk::lists {
namespace {

std::optional<graphene_rect_t> bounds_in(GtkWidget* widget, GtkWidget* root) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget, root, &bounds)) return std::nullopt;
    return bounds;
}

// The nearest list on screen whose width spans the middle of the field,
// below it.
GtkWidget* list_below(GtkWidget* field) {
    GtkWidget* root = GTK_WIDGET(gtk_widget_get_root(field));
    const auto from = root ? bounds_in(field, root) : std::nullopt;
    if (!from) return nullptr;
    const float middle = from->origin.x + from->size.width / 2;
    const float bottom = from->origin.y + from->size.height;
    GtkWidget* nearest = nullptr;
    float nearest_top = 0;
    const auto visit = [&](const auto& self, GtkWidget* at) -> void {
        // Skips the whole subtree, so a list on a hidden page can't win.
        if (!gtk_widget_get_mapped(at)) return;
        if (is_list_view(at)) {
            const auto rows = bounds_in(at, root);
            const bool below = rows && rows->origin.y >= bottom && rows->origin.x <= middle &&
                               middle <= rows->origin.x + rows->size.width;
            // The strict comparison keeps the first list in tree order on a tie. With a field at x
            // 100, width 200, the middle is 200: a list over 0 to 180 is passed by, one over 150
            // to 600 fits.
            if (below && (!nearest || rows->origin.y < nearest_top)) {
                nearest = at;
                nearest_top = rows->origin.y;
            }
            // A list's own rows are not searched.
            return;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
            self(self, child);
    };
    visit(visit, root);
    return nearest;
}

} // namespace

void go_down_to_rows_below(GtkWidget* field) {
    GtkEventController* keys = gtk_event_controller_key_new();
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [](GtkEventControllerKey* controller, guint key, guint, GdkModifierType state) -> gboolean {
            if (key != GDK_KEY_Down && key != GDK_KEY_KP_Down) return FALSE;
            if ((state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK)) != 0) return FALSE;
            GtkWidget* rows = list_below(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            return rows != nullptr && focus_list(rows);
        });
    gtk_widget_add_controller(field, keys);
}

} // namespace kuv::gtk::lists
