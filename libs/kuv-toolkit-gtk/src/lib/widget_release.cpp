/*
 * Runs the store release hooks for a widget when GObject notifies its weak references; the entry
 * watch installed here adds that weak reference.
 */
#include "widget_release.hpp"

#include <kuv/process/ffi_guard.hpp>
#include <kuv/spec/widget_store.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk::detail {
namespace {

void widget_finalised(gpointer, GObject* widget) noexcept {
    process::ffi_guard([&] { spec_hooks::run_all(widget); });
}

// One watch per widget, however many stores hold it.
void watch_widget(const void* key) {
    static const GQuark watched = g_quark_from_static_string("kuv-store-entries-watched");
    GObject* widget = G_OBJECT(const_cast<void*>(key));
    // The mark stays on the widget, so a later store entry adds no second weak reference.
    if (g_object_get_qdata(widget, watched) != nullptr) return;
    g_object_set_qdata(widget, watched, GINT_TO_POINTER(1));
    g_object_weak_ref(widget, &widget_finalised, nullptr);
}

} // namespace

void release_store_entries_at_finalisation() { spec_hooks::set_entry_watch(&watch_widget); }

} // namespace kuv::gtk::detail
