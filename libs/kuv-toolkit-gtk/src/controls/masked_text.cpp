/*
 * Keeps the real text of a masked field in a record beside the widget, while the widget itself
 * holds mask characters. mask_text moves the text between the two, and the first masking of a
 * widget connects handlers that turn later insertions and deletions into edits of the record.
 * Those edits rely on the widget holding one mask per typed character, so that a character offset
 * means the same place in both. While a field is masked, its text has to be read through
 * masked_text or editable_text.
 */
#include "masked_text.hpp"

#include <kuv/base/secret.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <cstring>
#include <memory>

namespace kuv::gtk {
namespace {

// What an entry shows for a character it hides.
constexpr const char* mask_character = "\u25CF";

struct Masking {
    std::string typed;  // wiped whenever it is replaced
    bool masked = false;
    // Set while the masks themselves go into the text.
    bool placing_masks = false;
};

using SharedMasking = std::shared_ptr<Masking>;

WidgetStore<SharedMasking>& maskings() {
    thread_local WidgetStore<SharedMasking> store{[](SharedMasking masking) { wipe_string(masking->typed); }};
    return store;
}

// The offset in bytes of a character offset; past the end, the end.
std::size_t offset_in_bytes(const std::string& text, int characters) {
    // A negative offset also means the end, as GTK writes an open end as -1. In "aéb", offset 2
    // gives byte 3, because é takes two bytes.
    if (characters < 0) return text.size();
    const char* start = text.c_str();
    const glong length = g_utf8_strlen(start, static_cast<gssize>(text.size()));
    if (characters >= length) return text.size();
    return static_cast<std::size_t>(g_utf8_offset_to_pointer(start, characters) - start);
}

void replace_typed(Masking& masking, std::string text) {
    wipe_string(masking.typed);
    masking.typed = std::move(text);
}

std::string mask_run(glong count) {
    std::string shown;
    for (glong index = 0; index < count; ++index) shown += mask_character;
    return shown;
}

GtkEditable* text_inside(GtkWidget* editable) {
    GtkEditable* delegate = gtk_editable_get_delegate(GTK_EDITABLE(editable));
    return delegate ? delegate : GTK_EDITABLE(editable);
}

// Sets the text the editable holds, with no change of what was typed.
void show_without_typing(Masking& masking, GtkEditable* text, const char* shown) {
    masking.placing_masks = true;
    gtk_editable_set_text(text, shown);
    masking.placing_masks = false;
}

SharedMasking start_following(GtkWidget* editable) {
    auto masking = std::make_shared<Masking>();
    GtkEditable* text = text_inside(editable);
    // Ahead of the text's own handler: what is typed goes beside the text,
    // and masks go in its place.
    connect<void(GtkEditable*, const char*, int, int*)>(
        text, "insert-text", [masking](GtkEditable* changed, const char* typed, int length, int* position) {
            // Inserting the masks below emits this signal again; placing_masks lets that inner
            // insertion through to GTK, where it would otherwise be recorded as typed and recurse.
            if (!masking->masked || masking->placing_masks) return;
            std::string inserted(typed, length < 0 ? std::strlen(typed) : static_cast<std::size_t>(length));
            std::string updated = masking->typed;
            updated.insert(offset_in_bytes(updated, *position), inserted);
            replace_typed(*masking, std::move(updated));
            const std::string shown = mask_run(g_utf8_strlen(inserted.c_str(), static_cast<gssize>(inserted.size())));
            wipe_string(inserted);
            // Stopped here, the emission does not go on to insert the typed characters. The masks
            // go in through the caller's own position, which GTK moves past them: one character
            // typed at 1 leaves it at 2.
            g_signal_stop_emission_by_name(changed, "insert-text");
            masking->placing_masks = true;
            gtk_editable_insert_text(changed, shown.c_str(), -1, position);
            masking->placing_masks = false;
        });
    // This emission is not stopped, so GTK removes the same range of masks. Deleting 1 to 2 from
    // "aéb" erases bytes 1 and 2 and leaves "ab".
    connect<void(GtkEditable*, int, int)>(text, "delete-text", [masking](GtkEditable*, int start, int end) {
        if (!masking->masked || masking->placing_masks) return;
        std::string updated = masking->typed;
        const std::size_t from = offset_in_bytes(updated, start);
        updated.erase(from, offset_in_bytes(updated, end) - from);
        replace_typed(*masking, std::move(updated));
    });
    maskings().insert(editable, masking);
    return masking;
}

} // namespace

void mask_text(GtkWidget* editable, bool masked) {
    const auto found = maskings().get(editable);
    if (!found && !masked) return;
    // A record found here already has its handlers, so masking again does not connect them twice;
    // while unmasked they return at once.
    const SharedMasking masking = found ? *found : start_following(editable);
    if (masking->masked == masked) return;
    GtkEditable* text = text_inside(editable);
    if (masked) {
        std::string typed = gtk_editable_get_text(text);
        const std::string shown = mask_run(g_utf8_strlen(typed.c_str(), static_cast<gssize>(typed.size())));
        replace_typed(*masking, std::move(typed));
        masking->masked = true;
        show_without_typing(*masking, text, shown.c_str());
        return;
    }
    masking->masked = false;
    // The record is emptied only after its text is back in the widget, since the pointer passed
    // here reads from it.
    show_without_typing(*masking, text, masking->typed.c_str());
    replace_typed(*masking, std::string());
}

std::optional<std::string> masked_text(GtkWidget* editable) {
    const auto found = maskings().get(editable);
    if (!found || !(*found)->masked) return std::nullopt;
    return (*found)->typed;
}

std::string editable_text(GtkWidget* editable) {
    if (auto typed = masked_text(editable)) return std::move(*typed);
    return gtk_editable_get_text(GTK_EDITABLE(editable));
}

GtkText* entry_text(GtkWidget* widget) {
    if (!GTK_IS_ENTRY(widget) && !GTK_IS_PASSWORD_ENTRY(widget)) return nullptr;
    GtkEditable* inside = gtk_editable_get_delegate(GTK_EDITABLE(widget));
    return GTK_IS_TEXT(inside) ? GTK_TEXT(inside) : nullptr;
}

// Reads the inner text's visibility alone; mask_text does not change that, so masking by itself
// does not make this true.
bool hides_characters(GtkWidget* widget) {
    GtkText* text = entry_text(widget);
    return text != nullptr && !gtk_text_get_visibility(text);
}

} // namespace kuv::gtk
