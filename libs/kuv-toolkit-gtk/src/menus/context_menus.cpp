#include "menus_private.hpp"

#include "../input/pointer_targets.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk::detail {
namespace {

// Buttons whose "clicked" already asks for their menu.
WidgetStore<bool>& wired_buttons() {
    thread_local WidgetStore<bool> buttons;
    return buttons;
}

void drop_popover(const std::optional<WeakRef<GtkWidget>>& popover) {
    if (!popover) return;
    if (auto old = popover->get(); old && gtk_widget_get_parent(old.get())) {
        gtk_popover_popdown(GTK_POPOVER(old.get()));
        gtk_widget_unparent(old.get());
    }
}

bool has_context_menu(GtkWidget* widget) {
    auto& state = toolkit_state();
    return state.context_menu_handlers.contains(widget) || state.context_popovers.contains(widget);
}

// What a widget shows on a secondary click or a long press: a menu built on
// demand when it has a builder, else its fixed popover.
void show_context_menu(GtkWidget* widget, double x, double y) {
    // A press may end after its widget left the window (a completed task's
    // row leaves the list): a menu pointing at it could not be placed.
    if (!shows_in_window(widget)) return;
    auto& state = toolkit_state();
    const std::shared_ptr<const MenuBuilder> builder = state.context_menu_handlers.get(widget).value_or(nullptr);
    GObjectPtr<GtkWidget> popover;
    if (const auto attached = state.context_popovers.get(widget)) popover = attached->get();
    // The builder runs with no table borrowed: it is framework code.
    if (builder) {
        const MenuModel entries = (*builder)(ev::Point{x, y});
        if (entries.empty()) return;
        popover = GObjectPtr<GtkWidget>::share(popover_menu_for(widget, entries));
    }
    if (popover) popup_menu(popover.get(), x, y, 1, 1);
}

// A press whose release went to a widget that left the row (a mark built
// anew by its own click) never ends for the row's gesture, whose timer then
// runs out: only a button the pointer still holds down makes a long press.
// A touch has no button to ask about; its end reaches the gesture.
bool still_held(GtkGesture* gesture, GtkWidget* widget) {
    GdkDevice* device = gtk_gesture_get_device(gesture);
    if (!device || gdk_device_get_source(device) == GDK_SOURCE_TOUCHSCREEN) return true;
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!surface) return false;
    GdkModifierType state{};
    gdk_surface_get_device_position(surface, device, nullptr, nullptr, &state);
    constexpr auto buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    return (state & buttons) != 0;
}

// A press held still opens the menu. The press then belongs to the menu, so
// its release activates nothing below. A widget leaving the window drops the
// press it was holding: its release will never reach the gesture, and the
// press must not become a long one by waiting for it.
void add_long_press(GtkWidget* widget) {
    GtkGesture* long_press = gtk_gesture_long_press_new();
    connect<void(GtkGestureLongPress*, double, double)>(long_press, "pressed", [](GtkGestureLongPress* gesture, double x, double y) {
        GtkWidget* pressed = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        if (!pressed || !shows_in_window(pressed) || !still_held(GTK_GESTURE(gesture), pressed)) {
            gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
            return;
        }
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        show_context_menu(pressed, x, y);
    });
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(long_press));
    // The widget owns the gesture, so the gesture outlives every emission of the widget's "unmap".
    connect<void(GtkWidget*)>(widget, "unmap", [long_press](GtkWidget*) {
        gtk_event_controller_reset(GTK_EVENT_CONTROLLER(long_press));
    });
}

void add_context_gestures(GtkWidget* widget) {
    if (toolkit_state().context_menu_hooked.insert(widget, true)) return;
    make_targetable(widget);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
    connect<void(GtkGestureClick*, int, double, double)>(click, "pressed", [](GtkGestureClick* gesture, int, double x, double y) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        show_context_menu(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)), x, y);
    });
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));
    add_long_press(widget);
    GtkEventController* keys = gtk_event_controller_key_new();
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state) -> gboolean {
            if (!is_menu_key(keyval, state)) return FALSE;
            return show_context_menu_within(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
        });
    gtk_widget_add_controller(widget, keys);
}

void pop_up_button_menu(GtkWidget* button) {
    const auto builder = toolkit_state().button_menus.get(button).value_or(nullptr);
    if (!builder) return;
    MenuModel entries = (*builder)(ev::Point{});
    // The builder may have taken the button's menu away.
    if (entries.empty() || !toolkit_state().button_menus.contains(button)) return;
    GtkWidget* popover = popover_menu_for(button, entries);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    popup_menu(popover, 0, 0, gtk_widget_get_width(button), gtk_widget_get_height(button));
}

} // namespace

bool is_menu_key(guint keyval, GdkModifierType state) {
    const auto modifiers = state & gtk_accelerator_get_default_mod_mask();
    return (keyval == GDK_KEY_Menu && modifiers == 0) || (keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK);
}

bool show_context_menu_within(GtkWidget* widget) {
    if (has_context_menu(widget) && shows_in_window(widget)) {
        show_context_menu(widget, gtk_widget_get_width(widget) / 2.0, gtk_widget_get_height(widget) / 2.0);
        return true;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (show_context_menu_within(child)) return true;
    return false;
}

void set_context_menu(GtkWidget* widget, const MenuModel& entries) {
    auto& popovers = toolkit_state().context_popovers;
    drop_popover(popovers.take(widget));
    if (entries.empty()) return;
    popovers.insert(widget, WeakRef<GtkWidget>(attached_popover_menu(widget, entries)));
    add_context_gestures(widget);
}

void set_context_menu_builder(GtkWidget* widget, std::shared_ptr<const MenuBuilder> builder) {
    auto& handlers = toolkit_state().context_menu_handlers;
    // The builder it replaces goes after the store is free again.
    auto previous = builder ? handlers.insert(widget, std::move(builder)) : handlers.take(widget);
    add_context_gestures(widget);
}

void set_button_menu(GtkWidget* widget, std::shared_ptr<const MenuBuilder> builder) {
    auto& menus = toolkit_state().button_menus;
    if (!GTK_IS_BUTTON(widget) || !builder) {
        auto previous = menus.take(widget);
        return;
    }
    auto previous = menus.insert(widget, std::move(builder));
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_HAS_POPUP, TRUE, -1);
    if (wired_buttons().insert(widget, true)) return;
    connect<void(GtkButton*)>(widget, "clicked", [](GtkButton* button) { pop_up_button_menu(GTK_WIDGET(button)); });
}

} // namespace kuv::gtk::detail
