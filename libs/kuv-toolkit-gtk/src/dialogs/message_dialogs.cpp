// Alerts and prompts as AdwMessageDialogs (AdwAlertDialog needs libadwaita
// 1.5). Response ids of an alert are its buttons' positions in decimal.
#include "dialog_state.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/toolkit-gtk/dialogs.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <string>

namespace kuv::gtk {
namespace {

// The ids link the buttons to the response handler, which takes only the confirm id as a text
// answer and treats every other id as a dismissal.
constexpr const char* kPromptConfirm = "ok";
constexpr const char* kPromptCancel = "cancel";

GtkWindow* message_dialog(GtkWindow* parent, const std::string& heading, const std::optional<std::string>& body) {
    GtkWidget* dialog = adw_message_dialog_new(parent, heading.c_str(), body ? body->c_str() : nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    return GTK_WINDOW(dialog);
}

// A button's position is its id and its answer: the third button has id "2" and is reported as
// Response 2. The handler is connected before the window is presented, so no response can be
// missed.
void present_alert(std::uint64_t request, const AlertRequest& alert, GtkWindow* parent) {
    GtkWindow* window = message_dialog(parent, alert.title, alert.message);
    auto* dialog = ADW_MESSAGE_DIALOG(window);
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const auto id = std::to_string(i);
        adw_message_dialog_add_response(dialog, id.c_str(), alert.buttons[i].label.c_str());
        switch (alert.buttons[i].role) {
        case ButtonRole::Default:
            adw_message_dialog_set_response_appearance(dialog, id.c_str(), ADW_RESPONSE_SUGGESTED);
            adw_message_dialog_set_default_response(dialog, id.c_str());
            break;
        // Closing the window or pressing Escape then counts as this button. Without a Cancel
        // button libadwaita's own close id, "close", applies; it is not a number, so the answer is
        // Dismissed. With several, the last one set wins.
        case ButtonRole::Cancel: adw_message_dialog_set_close_response(dialog, id.c_str()); break;
        case ButtonRole::Destructive:
            adw_message_dialog_set_response_appearance(dialog, id.c_str(), ADW_RESPONSE_DESTRUCTIVE);
            break;
        }
    }
    auto responder = detail::new_dialog_responder(request, window);
    // The handler shares ownership of the responder, which therefore outlives its registry entry
    // and can still drop the second response that closing emits.
    connect<void(AdwMessageDialog*, const char*)>(dialog, "response", [responder](AdwMessageDialog*, const char* id) {
        if (const auto index = parse_response_id(id ? id : "")) detail::answer_dialog(*responder, dialog_result::Response{*index});
        else detail::answer_dialog(*responder, dialog_result::Dismissed{});
    });
    gtk_window_present(window);
}

// Confirming answers with the field's text, which may be empty; cancelling or closing answers
// Dismissed.
void present_prompt(std::uint64_t request, const PromptRequest& prompt, GtkWindow* parent) {
    GtkWindow* window = message_dialog(parent, prompt.title, prompt.message);
    auto* dialog = ADW_MESSAGE_DIALOG(window);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), prompt.placeholder.c_str());
    gtk_editable_set_text(GTK_EDITABLE(entry), prompt.initial_text.c_str());
    // Enter in the field activates the default response, which is set to the confirm button below.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    adw_message_dialog_set_extra_child(dialog, entry);
    adw_message_dialog_add_response(dialog, kPromptCancel, prompt.cancel_label.c_str());
    adw_message_dialog_set_close_response(dialog, kPromptCancel);
    adw_message_dialog_add_response(dialog, kPromptConfirm, prompt.confirm_label.c_str());
    adw_message_dialog_set_response_appearance(dialog, kPromptConfirm, ADW_RESPONSE_SUGGESTED);
    adw_message_dialog_set_default_response(dialog, kPromptConfirm);
    auto responder = detail::new_dialog_responder(request, window);
    connect<void(AdwMessageDialog*, const char*)>(
        dialog, "response", [responder, field = WeakRef<GtkWidget>(entry)](AdwMessageDialog*, const char* id) {
            const auto alive = field.get();
            if (alive && id && std::string_view(id) == kPromptConfirm)
                detail::answer_dialog(*responder, dialog_result::Text{gtk_editable_get_text(GTK_EDITABLE(alive.get()))});
            else detail::answer_dialog(*responder, dialog_result::Dismissed{});
        });
    gtk_window_present(window);
    // Focus is taken after presenting, so typing goes straight into the field.
    gtk_widget_grab_focus(entry);
}

} // namespace

// File requests are passed on whole, since present_file_dialog does its own visit to tell them
// apart.
void present_dialog(std::uint64_t request, const DialogRequest& dialog, GtkWindow* parent) {
    std::visit(Overloaded{
                   [&](const AlertRequest& alert) { present_alert(request, alert, parent); },
                   [&](const PromptRequest& prompt) { present_prompt(request, prompt, parent); },
                   [&](const auto&) { detail::present_file_dialog(request, dialog, parent); },
               },
               dialog);
}

} // namespace kuv::gtk
