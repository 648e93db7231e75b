/*
 * Maps a content widget to the dialog window presented with it and to the time that window was
 * first mapped. Registering adds the entry and watches two things: the dialog's "map" signal,
 * which fills in the time, and the content's destruction, which removes the entry. The map belongs
 * to the calling thread.
 */
#include "presented_dialogs.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <unordered_map>

namespace kuv::gtk::detail {
namespace {

struct DialogRecord {
    WeakRef<GtkWidget> dialog;
    std::optional<std::chrono::steady_clock::time_point> presented_at;
};

std::unordered_map<GtkWidget*, DialogRecord>& presented() {
    thread_local std::unordered_map<GtkWidget*, DialogRecord> dialogs;
    return dialogs;
}

// Runs while the content is being disposed of, so the pointer serves only as a key.
void forget_content(gpointer content, GObject*) { presented().erase(static_cast<GtkWidget*>(content)); }

// Only the first map counts: hiding the dialog and showing it again keeps the earlier time.
void note_first_map(GtkWidget*, gpointer content) {
    const auto found = presented().find(static_cast<GtkWidget*>(content));
    if (found != presented().end() && !found->second.presented_at)
        found->second.presented_at = std::chrono::steady_clock::now();
}

} // namespace

void register_presented_dialog(GtkWidget* content, GtkWindow* dialog) {
    const auto [entry, added] = presented().insert_or_assign(content, DialogRecord{WeakRef<GtkWidget>(GTK_WIDGET(dialog)), std::nullopt});
    // Registering the same content again replaces its record, but the weak reference from the
    // first time is still there and must not be doubled.
    if (added) g_object_weak_ref(G_OBJECT(content), forget_content, content);
    // A dialog already on screen has had its "map" signal, so the time is taken now.
    if (gtk_widget_get_mapped(GTK_WIDGET(dialog))) entry->second.presented_at = std::chrono::steady_clock::now();
    g_signal_connect_object(dialog, "map", G_CALLBACK(note_first_map), content, GConnectFlags{});
}

std::optional<PresentedDialog> presented_dialog(GtkWidget* content) {
    const auto found = presented().find(content);
    if (found == presented().end()) return std::nullopt;
    // The dialog pointer is borrowed, and null once the window is gone although its content is
    // still registered.
    return PresentedDialog{found->second.dialog.get().get(), found->second.presented_at};
}

} // namespace kuv::gtk::detail
