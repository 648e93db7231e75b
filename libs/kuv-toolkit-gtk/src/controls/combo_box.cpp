// The combo box: an entry with a list of suggestions. The user's edits and
// choices become `TextChanged` with the entry's text; a new list of
// suggestions keeps what the user typed.
#include "controls/controls.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {
namespace {

constexpr Size least_combo_box_size{120, 24};

// The pointers are borrowed: `entry` is the combo box's own child, and the record keeps neither
// widget alive.
struct ComboRecord {
    GtkComboBoxText* combo = nullptr;
    GtkEditable* entry = nullptr;
    UpdateFlag updating;
};

WidgetStore<ComboRecord>& combo_boxes() {
    thread_local WidgetStore<ComboRecord> store;
    return store;
}

// Adds after the entries already there, so replacing a list means emptying it first.
void append_items(GtkComboBoxText* combo, const std::vector<std::string>& items) {
    for (const std::string& item : items) gtk_combo_box_text_append_text(combo, item.c_str());
}

GtkWidget* create_combo_box(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<ComboProps>();
    if (!props) throw Panic("kuv renderer: props are not ComboProps");
    GtkWidget* combo = gtk_combo_box_text_new_with_entry();
    append_items(GTK_COMBO_BOX_TEXT(combo), props->items);
    GtkWidget* child = gtk_combo_box_get_child(GTK_COMBO_BOX(combo));
    // Without an entry child the widget is returned unrecorded, and later updates to it do
    // nothing.
    if (!GTK_IS_ENTRY(child)) return combo;
    if (!props->placeholder.empty()) gtk_entry_set_placeholder_text(GTK_ENTRY(child), props->placeholder.c_str());
    // Items and text are set before the handler is connected, so the starting text sends no
    // `TextChanged`.
    if (!props->text.empty()) gtk_editable_set_text(GTK_EDITABLE(child), props->text.c_str());
    UpdateFlag updating = new_update_flag();
    connect<void(GtkEditable*)>(child, "changed", [updating, node_key](GtkEditable* changed) {
        if (!*updating) deliver_event(node_key, ev::TextChanged{gtk_editable_get_text(changed)});
    });
    combo_boxes().insert(combo, {GTK_COMBO_BOX_TEXT(combo), GTK_EDITABLE(child), std::move(updating)});
    return combo;
}

// An equal text is left alone, because setting it again would disturb the cursor and selection.
void set_entry_text(GtkEditable* entry, const std::string& text) {
    if (gtk_editable_get_text(entry) != text) gtk_editable_set_text(entry, text.c_str());
}

void update_combo_box(GtkWidget* widget, const AnyValue& value) {
    const auto* change = value.get<ComboUpdate>();
    const auto record = combo_boxes().get(widget);
    if (!change || !record) return;
    if (const auto* text = std::get_if<combo_update::Text>(change)) {
        while_updating(record->updating, [&] { set_entry_text(record->entry, text->text); });
        return;
    }
    // Copied into a string, since the pointer GTK returns belongs to the entry and may not outlast
    // the changes below.
    const std::string typed = gtk_editable_get_text(record->entry);
    // Emptying, refilling and restoring share one flag, so no step reaches the program as typing:
    // with "ber" in the entry, a new list leaves "ber" and sends no event.
    while_updating(record->updating, [&] {
        gtk_combo_box_text_remove_all(record->combo);
        // Any alternative other than `Items` would throw here, so a new kind of update needs its
        // own branch above.
        append_items(record->combo, std::get<combo_update::Items>(*change).items);
        set_entry_text(record->entry, typed);
    });
}

// The proposed width is used but not below the least one: 300 gives 300, while 80 gives 120.
Size measure_combo_box(GtkWidget* widget, Proposal proposal) {
    return natural_size_at_least(widget, least_combo_box_size, proposal.width);
}

} // namespace

RendererEntry combo_box_entry() {
    return {"kuv.piece.combobox", &create_combo_box, &update_combo_box, &measure_combo_box};
}

} // namespace kuv::gtk
