// The text field node: an entry showing the piece's text, placeholder and
// enabled state from its creation on, and each later update. Texts the
// renderer sets never come back as the user's edits.
//
// A text the program answers to the user's own change (a paste put on one
// line, say) arrives while GTK is still making that change: it is shown once
// GTK is done, or GTK would go on moving the cursor over a text that is no
// longer the one it changed. A text replaced under the keyboard keeps the
// cursor as far from its end as it was, which is where the change ended.
//
// A secure field is a password entry: GTK tells assistive technology that a
// field takes a password only for that class. A field that turns secure, or
// back, is built anew as the other class, carrying its text over.
#include "controls/controls.hpp"
#include "controls/masked_text.hpp"
#include "input/kept_keyboard.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/base/secret.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

namespace kuv::gtk {
namespace {

struct FieldState {
    std::uint64_t node_key = 0;
    UpdateFlag updating = new_update_flag();
    // Set while the entry reports a change the user is making.
    UpdateFlag reporting = new_update_flag();
    // What to show once the user's change is over.
    std::shared_ptr<std::optional<std::string>> after_change = std::make_shared<std::optional<std::string>>();
};

WidgetStore<FieldState>& text_fields() {
    thread_local WidgetStore<FieldState> store;
    return store;
}

int character_offset(std::uint64_t offset) { return offset > INT_MAX ? -1 : static_cast<int>(offset); }

void replace_entry_text(GtkWidget* entry, const UpdateFlag& updating, const std::string& text) {
    GtkEditable* editable = GTK_EDITABLE(entry);
    std::string shown = editable_text(entry);
    const bool same = text == shown;
    wipe_string(shown);
    if (same) return;
    GtkRoot* root = gtk_widget_get_root(entry);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    const bool typing = focus != nullptr && (focus == entry || gtk_widget_is_ancestor(focus, entry));
    const int after_cursor = static_cast<int>(g_utf8_strlen(gtk_editable_get_text(editable), -1)) -
                             gtk_editable_get_position(editable);
    while_updating(updating, [&] { show_editable_text(editable, text.c_str()); });
    if (!typing) return;
    const int length = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
    gtk_editable_set_position(editable, std::max(0, length - after_cursor));
}

void show_entry_text(GtkWidget* entry, const FieldState& field, const std::string& text) {
    if (!*field.reporting) {
        replace_entry_text(entry, field.updating, text);
        return;
    }
    const bool posted = field.after_change->has_value();
    *field.after_change = text;
    if (posted) return;
    after_this_event([entry = WeakRef<GtkWidget>(entry), updating = field.updating, after_change = field.after_change] {
        auto text = std::exchange(*after_change, std::nullopt);
        if (const auto alive = entry.get(); alive && text) replace_entry_text(alive.get(), updating, *text);
    });
}

void show_entry_placeholder(GtkWidget* entry, const std::string& text) {
    g_object_set(entry, "placeholder-text", text.empty() ? nullptr : text.c_str(), nullptr);
    name_by_placeholder(entry, text);
}

std::string shown_placeholder(GtkWidget* entry) {
    char* placeholder = nullptr;
    g_object_get(entry, "placeholder-text", &placeholder, nullptr);
    std::string copied = placeholder ? placeholder : "";
    g_free(placeholder);
    return copied;
}

// GTK keeps an entry's limit in 16 bits.
constexpr std::uint32_t longest_entry_limit = 65535;

struct InputKind {
    GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
    GtkInputHints hints = GTK_INPUT_HINT_NONE;
};

constexpr GtkInputHints operator|(GtkInputHints a, GtkInputHints b) {
    return static_cast<GtkInputHints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr GtkInputHints plain_hints = GTK_INPUT_HINT_NO_SPELLCHECK | GTK_INPUT_HINT_NO_EMOJI;
constexpr GtkInputHints private_hints = GTK_INPUT_HINT_PRIVATE | plain_hints;

// What the on-screen keyboard and the input method are told the text is.
// A secure field takes a password, or a PIN where the text is digits.
InputKind input_kind(const TextInputTraits& traits) {
    if (traits.secure) {
        const bool pin = traits.content_kind == ContentKind::Digits;
        return {pin ? GTK_INPUT_PURPOSE_PIN : GTK_INPUT_PURPOSE_PASSWORD, private_hints};
    }
    switch (traits.content_kind) {
    case ContentKind::PersonName:
        return {GTK_INPUT_PURPOSE_NAME, GTK_INPUT_HINT_UPPERCASE_WORDS | GTK_INPUT_HINT_NO_SPELLCHECK};
    case ContentKind::Email: return {GTK_INPUT_PURPOSE_EMAIL, GTK_INPUT_HINT_LOWERCASE | plain_hints};
    case ContentKind::Url: return {GTK_INPUT_PURPOSE_URL, GTK_INPUT_HINT_LOWERCASE | plain_hints};
    case ContentKind::Phone: return {GTK_INPUT_PURPOSE_PHONE, plain_hints};
    case ContentKind::Digits: return {GTK_INPUT_PURPOSE_DIGITS, plain_hints};
    case ContentKind::Number: return {GTK_INPUT_PURPOSE_NUMBER, plain_hints};
    case ContentKind::NoChecks:
    case ContentKind::Code: return {GTK_INPUT_PURPOSE_FREE_FORM, plain_hints};
    case ContentKind::Password:
    case ContentKind::NewPassword: return {GTK_INPUT_PURPOSE_PASSWORD, private_hints};
    case ContentKind::Plain: break;
    }
    return {};
}

// A field of the class its secrecy asks for, showing the props.
GtkWidget* new_field(std::uint64_t node_key, const TextFieldProps& shown, bool secure) {
    GtkWidget* entry = secure ? gtk_password_entry_new() : gtk_entry_new();
    FieldState field{.node_key = node_key};
    show_entry_text(entry, field, shown.text);
    show_entry_placeholder(entry, shown.placeholder);
    gtk_widget_set_sensitive(entry, shown.enabled);
    connect<void(GtkEditable*)>(entry, "changed", [node_key, field](GtkEditable* editable) {
        if (*field.updating) return;
        while_updating(field.reporting,
                       [&] { deliver_event(node_key, ev::TextChanged{editable_text(GTK_WIDGET(editable))}); });
    });
    connect<void(GtkWidget*)>(entry, "activate", [node_key](GtkWidget*) { deliver_event(node_key, ev::Submitted{}); });
    attach_field_navigation_keys(entry, node_key);
    text_fields().insert(entry, std::move(field));
    return entry;
}

void show_traits(GtkWidget* widget, const FieldState& field, const TextInputTraits& traits) {
    GtkText* text = entry_text(widget);
    gtk_text_set_visibility(text, !traits.secure);
    while_updating(field.updating, [&] { mask_text(widget, traits.secure); });
    hide_secret_text(widget);
    gtk_editable_set_editable(GTK_EDITABLE(widget), !traits.read_only);
    gtk_editable_set_enable_undo(GTK_EDITABLE(widget), traits.undo == TypingUndo::Field);
    // No limit is GTK's 0; a limit of 0 is the piece's to keep, by emptying the text.
    gtk_text_set_max_length(text, static_cast<int>(std::min(traits.max_length.value_or(0), longest_entry_limit)));
    const InputKind kind = input_kind(traits);
    gtk_text_set_input_purpose(text, kind.purpose);
    gtk_text_set_input_hints(text, kind.hints);
}

// The field as the other class: masks go on (or off) before the text
// arrives, so the new widget never holds a secret in the clear.
GtkWidget* rebuilt_field(GtkWidget* widget, const FieldState& field, const TextInputTraits& traits) {
    GtkWidget* replacement =
        new_field(field.node_key, {std::string(), shown_placeholder(widget), gtk_widget_get_sensitive(widget) != FALSE},
                  traits.secure);
    const FieldState built = *text_fields().get(replacement);
    show_traits(replacement, built, traits);
    std::string typed = editable_text(widget);
    show_entry_text(replacement, built, typed);
    wipe_string(typed);
    gtk_editable_set_position(GTK_EDITABLE(replacement), -1);
    return replacement;
}

} // namespace

void show_editable_text(GtkEditable* editable, const char* text) {
    // Turning the history off empties it, as a text view's buffer does
    // when its whole text is set.
    const gboolean undo = gtk_editable_get_enable_undo(editable);
    gtk_editable_set_enable_undo(editable, FALSE);
    gtk_editable_set_text(editable, text);
    gtk_editable_set_enable_undo(editable, undo);
}

GtkWidget* apply_text_input_traits(GtkWidget* widget, const TextInputTraits& traits) {
    const auto field = text_fields().get(widget);
    if (!field) return nullptr;
    if ((GTK_IS_PASSWORD_ENTRY(widget) != FALSE) != traits.secure) return rebuilt_field(widget, *field, traits);
    show_traits(widget, *field, traits);
    return nullptr;
}

GtkWidget* build_text_field(std::uint64_t node_key, const AnyValue& props) {
    const auto* shown = props.get<TextFieldProps>();
    return new_field(node_key, shown ? *shown : TextFieldProps{}, false);
}

bool show_text_field_text(GtkWidget* widget, std::string_view text) {
    const auto field = text_fields().get(widget);
    if (!field) return false;
    show_entry_text(widget, *field, std::string(text));
    return true;
}

bool apply_text_field_update(GtkWidget* widget, const TextFieldUpdate& update) {
    const auto field = text_fields().get(widget);
    if (!field) return false;
    if (const auto* contents = std::get_if<text_field_update::Contents>(&update)) {
        // An echo is the entry's own text coming back: it shows it already.
        if (!contents->echo) show_entry_text(widget, *field, contents->text);
    } else if (const auto* placeholder = std::get_if<text_field_update::Placeholder>(&update)) {
        show_entry_placeholder(widget, placeholder->text);
    } else if (const auto* enabled = std::get_if<text_field_update::Enabled>(&update)) {
        set_sensitive_keeping_keyboard(widget, enabled->enabled);
    } else if (const auto* select = std::get_if<text_field_update::Select>(&update)) {
        gtk_editable_select_region(GTK_EDITABLE(widget), character_offset(select->start), character_offset(select->end));
    }
    return true;
}

} // namespace kuv::gtk
