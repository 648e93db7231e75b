/*
 * Keeps on a window a weak reference to the last widget focused outside a menu, and gives it the
 * focus back once a bar's menus have closed. One half refreshes the reference on focus changes;
 * the other listens to the bar's popovers and decides at idle time whether to restore. They share
 * only the data stored on the window, so remembering has to start before a menu takes the focus.
 */
#include "focus_before_menu.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk::detail {
namespace {

constexpr const char* kFocusBeforeMenu = "kuv-focus-before-menu";
constexpr const char* kRemembersFocus = "kuv-remembers-focus-before-menu";

bool menu_shown_under(GtkWidget* widget) {
    if (GTK_IS_POPOVER(widget) && gtk_widget_get_visible(widget)) return true;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (menu_shown_under(child)) return true;
    return false;
}

// The tree is walked once, so the bar must already hold its popovers; nested ones are connected
// too.
void watch_menus_under(GtkWidget* bar, GtkWidget* widget) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        watch_menus_under(bar, child);
    if (!GTK_IS_POPOVER(widget)) return;
    // The menu closes before the next one of the bar opens, and before its
    // row's action runs: the check waits for both.
    connect<void(GtkPopover*)>(widget, "closed", [weak = WeakRef<GtkWidget>(bar)](GtkPopover*) {
        // The bar may be replaced before the idle call runs, hence the weak reference.
        defer_idle([weak] {
            const auto alive = weak.get();
            GtkRoot* root = alive ? gtk_widget_get_root(alive.get()) : nullptr;
            if (root == nullptr || !GTK_IS_WINDOW(root) || menu_shown_under(alive.get())) return;
            GtkWidget* focus = gtk_root_get_focus(root);
            // Focus that has gone outside the bar, say to an entry the row's action opened, stays
            // there. No focus at all counts as lost to the menu and is restored.
            if (focus != nullptr && !gtk_widget_is_ancestor(focus, alive.get()) && focus != alive.get()) return;
            focus_before_menu(GTK_WINDOW(root));
        });
    });
}

} // namespace

bool in_menu(GtkWidget* widget) {
    return gtk_widget_get_ancestor(widget, GTK_TYPE_POPOVER_MENU_BAR) != nullptr ||
           gtk_widget_get_ancestor(widget, GTK_TYPE_POPOVER) != nullptr;
}

void remember_focus_outside_menus(GtkWindow* window) {
    // The mark keeps a second call from connecting the handler again.
    if (g_object_get_data(G_OBJECT(window), kRemembersFocus) != nullptr) return;
    g_object_set_data(G_OBJECT(window), kRemembersFocus, GINT_TO_POINTER(1));
    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::focus-widget", [](GtkWindow* changed, GParamSpec*) {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(changed));
        // Leaves the stored reference alone, so it still names the widget from before the menu
        // opened.
        if (focus == nullptr || in_menu(focus)) return;
        // Storing under the same key frees the earlier reference through the delete function, as
        // does the end of the window.
        g_object_set_data_full(G_OBJECT(changed), kFocusBeforeMenu, new WeakRef<GtkWidget>(focus),
                               [](gpointer held) { delete static_cast<WeakRef<GtkWidget>*>(held); });
    });
}

GtkWidget* focus_before_menu(GtkWindow* window) {
    const auto* held = static_cast<const WeakRef<GtkWidget>*>(g_object_get_data(G_OBJECT(window), kFocusBeforeMenu));
    // A strong reference, taken before the grab: the focus change can run the handler above, which
    // deletes `held`.
    const auto before = held ? held->get() : GObjectPtr<GtkWidget>{};
    // A living widget may have moved to another window or sit on a hidden page; the focus is then
    // left as it is.
    if (!before || gtk_widget_get_root(before.get()) != GTK_ROOT(window) || !gtk_widget_get_mapped(before.get()))
        return nullptr;
    // A text field keeps its caret: the ordinary grab would select its
    // whole text, which the next key typed would replace.
    if (GTK_IS_TEXT(before.get())) {
        gtk_text_grab_focus_without_selecting(GTK_TEXT(before.get()));
    } else {
        gtk_widget_grab_focus(before.get());
    }
    return before.get();  // the window holds it
}

void give_focus_back_when_menus_close(GtkWindow* window, GtkWidget* bar) {
    remember_focus_outside_menus(window);
    watch_menus_under(bar, bar);
}

} // namespace kuv::gtk::detail
