/*
 * Moves the keyboard into a cover by barring its siblings from focus, and later undoes that from
 * the returned record.
 */
#include "cover_focus.hpp"

namespace kuv::gtk::nav {

HeldFocus take_focus(GtkWidget* cover) {
    HeldFocus held;
    if (GtkRoot* root = gtk_widget_get_root(cover)) held.previous = WeakRef<GtkWidget>(gtk_root_get_focus(root));
    if (GtkWidget* parent = gtk_widget_get_parent(cover)) {
        for (GtkWidget* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child)) {
            // Siblings already barred are not recorded, so giving back does not enable what an
            // earlier cover or their owner had turned off.
            if (child == cover || !gtk_widget_get_can_focus(child)) continue;
            gtk_widget_set_can_focus(child, FALSE);
            held.passed_over.emplace_back(child);
        }
    }
    (void)gtk_widget_child_focus(cover, GTK_DIR_TAB_FORWARD);
    return held;
}

void give_back_focus(const HeldFocus& held) {
    // Must precede the grab: the previous widget may sit inside a barred sibling.
    for (const WeakRef<GtkWidget>& passed : held.passed_over)
        if (auto widget = passed.get()) gtk_widget_set_can_focus(widget.get(), TRUE);
    // Only where the user can still reach it: shown, in a window.
    auto previous = held.previous.get();
    if (previous && gtk_widget_get_root(previous.get()) && gtk_widget_is_visible(previous.get()))
        (void)gtk_widget_grab_focus(previous.get());
}

} // namespace kuv::gtk::nav
