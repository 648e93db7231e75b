#include "menus_private.hpp"

#include "../lib/log_targets.hpp"
#include "../lib/pixel_sizes.hpp"

#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {

namespace detail {

bool shows_in_window(GtkWidget* widget) { return gtk_widget_get_root(widget) && gtk_widget_get_mapped(widget); }

void unparent_on_destroy(GtkWidget* parent, GtkWidget* child) {
    // A widget still holding a popover child when it is finalised is a GTK
    // error; the popover goes when its parent is destroyed.
    auto weak = std::make_shared<WeakRef<GtkWidget>>(child);
    const gulong handler = connect<void(GtkWidget*)>(parent, "destroy", [weak](GtkWidget* parent) {
        if (auto alive = weak->get(); alive && gtk_widget_get_parent(alive.get()) == parent)
            gtk_widget_unparent(alive.get());
    });
    // The handler leaves with the child, so many pop-ups on one widget do not pile handlers up.
    auto weak_parent = std::make_shared<WeakRef<GtkWidget>>(parent);
    auto* data = new std::pair<std::shared_ptr<WeakRef<GtkWidget>>, gulong>(weak_parent, handler);
    g_object_weak_ref(
        G_OBJECT(child),
        [](gpointer data, GObject*) noexcept {
            auto* pair = static_cast<std::pair<std::shared_ptr<WeakRef<GtkWidget>>, gulong>*>(data);
            if (auto alive = pair->first->get()) g_signal_handler_disconnect(alive.get(), pair->second);
            delete pair;
        },
        data);
}

void keep_focus_among_menu_items(GtkWidget* root) {
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        keep_focus_among_menu_items(child);
    if (GTK_IS_SCROLLED_WINDOW(root) && gtk_widget_get_ancestor(root, GTK_TYPE_POPOVER_MENU))
        gtk_widget_set_focusable(root, FALSE);
}

GtkWidget* attached_popover_menu(GtkWidget* widget, const MenuModel& entries) {
    auto group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    auto model = build_menu_model(entries, group.get());
    gtk_widget_insert_action_group(widget, kMenuActionPrefix, G_ACTION_GROUP(group.get()));
    GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model.get()));
    keep_focus_among_menu_items(popover);
    gtk_widget_set_parent(popover, widget);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    unparent_on_destroy(widget, popover);
    return popover;
}

} // namespace detail

GtkWidget* popover_menu_for(GtkWidget* widget, const MenuModel& entries) {
    GtkWidget* popover = detail::attached_popover_menu(widget, entries);
    // The row's action runs before "closed" ends; unparenting waits for the idle after it.
    connect<void(GtkPopover*)>(popover, "closed", [](GtkPopover* closed) {
        defer_idle([weak = WeakRef<GtkWidget>(GTK_WIDGET(closed))] {
            if (auto alive = weak.get(); alive && gtk_widget_get_parent(alive.get()))
                gtk_widget_unparent(alive.get());
        });
    });
    return popover;
}

void popup_menu(GtkWidget* popover, double x, double y, double width, double height) {
    // GTK cannot realize a popover over a widget outside a shown window.
    if (GtkWidget* anchor = gtk_widget_get_parent(popover); !anchor || !detail::shows_in_window(anchor)) {
        log::warn(detail::kToolkitLog, "a menu was not shown: the widget it points at is not in a shown window");
        return;
    }
    const GdkRectangle target{detail::clamp_to_int(x), detail::clamp_to_int(y), detail::clamp_to_int(width),
                              detail::clamp_to_int(height)};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &target);
    gtk_popover_popup(GTK_POPOVER(popover));
}

} // namespace kuv::gtk
