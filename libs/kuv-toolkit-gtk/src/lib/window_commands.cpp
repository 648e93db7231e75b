#include "window_commands.hpp"

#include "../menus/focus_before_menu.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/window/edit_commands.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv::gtk {
namespace {

GtkWindow* active_window(GApplication* application) {
    return gtk_application_get_active_window(GTK_APPLICATION(application));
}

void remember_focus_in_every_window(GtkApplication* application) {
    for (GList* at = gtk_application_get_windows(application); at; at = at->next)
        detail::remember_focus_outside_menus(GTK_WINDOW(at->data));
    connect<void(GtkApplication*, GtkWindow*)>(application, "window-added", [](GtkApplication*, GtkWindow* window) {
        detail::remember_focus_outside_menus(window);
    });
}

// The widget a command chosen from a menu is meant for: the focused one,
// or the one the menu took the focus from, given it back.
GtkWidget* focused_widget(const WeakRef<GApplication>& target) {
    const auto alive = target.get();
    GtkWindow* window = alive ? active_window(alive.get()) : nullptr;
    if (window == nullptr) return nullptr;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    return focus != nullptr && !detail::in_menu(focus) ? focus : detail::focus_before_menu(window);
}

template <class Command>
std::shared_ptr<const std::function<void(Command)>> on_focused_widget(
    GtkApplication* application, std::function<void(GtkWidget* focused, Command command)> command) {
    auto target = std::make_shared<WeakRef<GApplication>>(G_APPLICATION(application));
    return std::make_shared<const std::function<void(Command)>>(
        [target, command = std::move(command)](Command kind) { command(focused_widget(*target), kind); });
}

// The text of an editable text widget; none for any other widget.
std::optional<std::string> editable_text(GtkWidget* widget) {
    if (GTK_IS_TEXT(widget) && gtk_editable_get_editable(GTK_EDITABLE(widget)))
        return std::string(gtk_editable_get_text(GTK_EDITABLE(widget)));
    if (!GTK_IS_TEXT_VIEW(widget) || !gtk_text_view_get_editable(GTK_TEXT_VIEW(widget))) return std::nullopt;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return std::string(text ? text : "");
}

// A focused text field undoes its own typing first, as in any GTK
// application; whether it changed its text.
bool focused_field_took(GtkWidget* focused, HistoryCommand command) {
    const auto before = editable_text(focused);
    if (!before) return false;
    gtk_widget_activate_action(focused, is_undo(command) ? "text.undo" : "text.redo", nullptr);
    return editable_text(focused) != before;
}

// The menu's shortcuts reach the application before the focused field, so
// the command is handed to the field's own action of that name: without it
// Ctrl+A in a text field would select nothing. Undo and redo that no field
// takes (none has the focus, or it has nothing left to undo) are the
// application's.
void hand_edit_commands_to_focus(GtkApplication* application) {
    remember_focus_in_every_window(application);
    set_edit_observer(on_focused_widget<EditCommand>(application, [](GtkWidget* focused, EditCommand command) {
        static constexpr std::array<const char*, 4> names{"clipboard.cut", "clipboard.copy", "clipboard.paste",
                                                          "selection.select-all"};
        const auto index = static_cast<std::size_t>(command);
        // A command this list does not know reaches no action.
        if (focused != nullptr && index < names.size()) gtk_widget_activate_action(focused, names[index], nullptr);
    }));
    set_history_observer(on_focused_widget<HistoryCommand>(application, [](GtkWidget* focused, HistoryCommand command) {
        if (focused == nullptr || !focused_field_took(focused, command)) (void)run_undo_handler(command);
    }));
}

} // namespace

void add_window_commands(GtkApplication* application) {
    hand_edit_commands_to_focus(application);
}

} // namespace kuv::gtk
