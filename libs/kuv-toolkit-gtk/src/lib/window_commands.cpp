#include "window_commands.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/window/edit_commands.hpp>

#include <array>
#include <functional>
#include <memory>

namespace kuv::gtk {
namespace {

GtkWindow* active_window(GApplication* application) {
    return gtk_application_get_active_window(GTK_APPLICATION(application));
}

void add_fullscreen_action(GtkApplication* application) {
    auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("fullscreen", nullptr));
    // The application owns the action, so the action holds the application weakly.
    auto target = std::make_shared<WeakRef<GApplication>>(G_APPLICATION(application));
    connect<void(GSimpleAction*, GVariant*)>(action.get(), "activate", [target](GSimpleAction*, GVariant*) {
        const auto alive = target->get();
        GtkWindow* window = alive ? active_window(alive.get()) : nullptr;
        if (window == nullptr) return;
        if (gtk_window_is_fullscreen(window)) gtk_window_unfullscreen(window);
        else gtk_window_fullscreen(window);
    });
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
    const char* accels[] = {"F11", nullptr};
    gtk_application_set_accels_for_action(application, "app.fullscreen", accels);
}

// The menu's shortcuts reach the application before the focused field, so
// the command is handed to the field's own action of that name: without it
// Ctrl+A in a text field would select nothing.
CommandObserver focused_widget_command(std::shared_ptr<WeakRef<GApplication>> target,
                                       std::function<const char*(std::uint8_t)> name_of) {
    return std::make_shared<const std::function<void(std::uint8_t)>>([target, name_of](std::uint8_t kind) {
        const auto alive = target->get();
        GtkWindow* window = alive ? active_window(alive.get()) : nullptr;
        GtkWidget* focused = window ? gtk_root_get_focus(GTK_ROOT(window)) : nullptr;
        const char* action = name_of(kind);
        if (focused != nullptr && action != nullptr) gtk_widget_activate_action(focused, action, nullptr);
    });
}

void hand_edit_commands_to_focus(GtkApplication* application) {
    auto target = std::make_shared<WeakRef<GApplication>>(G_APPLICATION(application));
    set_edit_observer(focused_widget_command(target, [](std::uint8_t kind) {
        static constexpr std::array<const char*, 4> names{"clipboard.cut", "clipboard.copy", "clipboard.paste",
                                                          "selection.select-all"};
        // A command this list does not know reaches no action.
        return kind < names.size() ? names[kind] : nullptr;
    }));
    set_history_observer(focused_widget_command(target, [](std::uint8_t kind) {
        return (kind & 1) == 0 ? "text.undo" : "text.redo";
    }));
}

} // namespace

void add_window_commands(GtkApplication* application) {
    add_fullscreen_action(application);
    hand_edit_commands_to_focus(application);
}

} // namespace kuv::gtk
