// The text field node: an entry showing the piece's text, placeholder and
// enabled state from its creation on, and each later update. Texts the
// renderer sets never come back as the user's edits.
#include "controls/controls.hpp"

#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/widget_store.hpp>

#include <climits>

namespace kuv::gtk {
namespace {

WidgetStore<UpdateFlag>& text_fields() {
    thread_local WidgetStore<UpdateFlag> store;
    return store;
}

int character_offset(std::uint64_t offset) { return offset > INT_MAX ? -1 : static_cast<int>(offset); }

void show_entry_text(GtkWidget* entry, const UpdateFlag& updating, const std::string& text) {
    if (text == gtk_editable_get_text(GTK_EDITABLE(entry))) return;
    while_updating(updating, [&] { gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str()); });
}

void show_entry_placeholder(GtkWidget* entry, const std::string& text) {
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), text.empty() ? nullptr : text.c_str());
}

} // namespace

GtkWidget* build_text_field(std::uint64_t node_key, const AnyValue& props) {
    GtkWidget* entry = gtk_entry_new();
    UpdateFlag updating = new_update_flag();
    if (const auto* shown = props.get<TextFieldProps>()) {
        show_entry_text(entry, updating, shown->text);
        show_entry_placeholder(entry, shown->placeholder);
        gtk_widget_set_sensitive(entry, shown->enabled);
    }
    connect<void(GtkEditable*)>(entry, "changed", [node_key, updating](GtkEditable* editable) {
        if (!*updating) deliver_event(node_key, ev::TextChanged{gtk_editable_get_text(editable)});
    });
    connect<void(GtkEntry*)>(entry, "activate", [node_key](GtkEntry*) { deliver_event(node_key, ev::Submitted{}); });
    attach_field_navigation_keys(entry, node_key);
    text_fields().insert(entry, std::move(updating));
    return entry;
}

bool show_text_field_text(GtkWidget* widget, std::string_view text) {
    const UpdateFlag* updating = text_fields().find(widget);
    if (!updating) return false;
    show_entry_text(widget, *updating, std::string(text));
    return true;
}

bool apply_text_field_update(GtkWidget* widget, const TextFieldUpdate& update) {
    const UpdateFlag* updating = text_fields().find(widget);
    if (!updating) return false;
    if (const auto* contents = std::get_if<text_field_update::Contents>(&update)) {
        // An echo is the entry's own text coming back: it shows it already.
        if (!contents->echo) show_entry_text(widget, *updating, contents->text);
    } else if (const auto* placeholder = std::get_if<text_field_update::Placeholder>(&update)) {
        show_entry_placeholder(widget, placeholder->text);
    } else if (const auto* enabled = std::get_if<text_field_update::Enabled>(&update)) {
        gtk_widget_set_sensitive(widget, enabled->enabled);
    } else if (const auto* select = std::get_if<text_field_update::Select>(&update)) {
        gtk_editable_select_region(GTK_EDITABLE(widget), character_offset(select->start), character_offset(select->end));
    }
    return true;
}

} // namespace kuv::gtk
