/*
 * Defines a GTK widget that holds a slot's content, lets its parent decide the width and reports
 * that width to a callback. GTK drives it through the functions set in class_init: measure asks
 * for no width and, if wanted, the child's height, then size_allocate places the child and calls
 * the callback. The C++ state lives in a separate object that init creates and finalize deletes,
 * so it is there for every call in between. Only the first child is measured and placed.
 */
#include <kuv/piece-settings-gtk/slot_host.hpp>

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/process/ffi_guard.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace kuv::settings::gtk::detail {

// The callback is held by shared pointer so that size_allocate can keep a copy while it runs, even
// if the callback replaces itself meanwhile.
struct SlotHostData {
    BorrowCell<std::shared_ptr<const WidthCallback>> width_callback{
        {}, "kuv-piece-settings: slot host width callback already in use"};
    bool follow_child_height = false;
};

} // namespace kuv::settings::gtk::detail

// The GObject boilerplate names its functions after the type.
struct KuvSettingsSlotHost {
    // Must stay the first member: the casts between GtkWidget and this struct rely on both having
    // the same address.
    GtkWidget parent_instance;
    // A plain pointer because GObject allocates the instance and runs no C++ constructors or
    // destructors on it.
    kuv::settings::gtk::detail::SlotHostData* data;
};
struct KuvSettingsSlotHostClass {
    GtkWidgetClass parent_class;
};

// Generates the get_type function and the parent class pointer used below, and expects the init
// and class_init functions under exactly these names.
G_DEFINE_TYPE(KuvSettingsSlotHost, kuv_settings_slot_host, GTK_TYPE_WIDGET)

namespace kuv::settings::gtk {
namespace {

using detail::SlotHostData;

// Does not check the type, so callers must already know that the widget is a slot host.
SlotHostData& data_of(GtkWidget* widget) { return *reinterpret_cast<KuvSettingsSlotHost*>(widget)->data; }

void measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
             int* minimum_baseline, int* natural_baseline) noexcept {
    *minimum = *natural = 0;
    *minimum_baseline = *natural_baseline = -1;
    process::ffi_guard([&] {
        GtkWidget* child = gtk_widget_get_first_child(widget);
        // The width stays 0, so wide content cannot push the parent wider. For a child 200 wide
        // and 80 high, a following host reports width 0 and height 80; any other host reports 0
        // for both.
        if (orientation != GTK_ORIENTATION_VERTICAL || !data_of(widget).follow_child_height || !child) return;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, for_size, minimum, natural, nullptr, nullptr);
    });
}

void size_allocate(GtkWidget* widget, int width, int height, int baseline) noexcept {
    process::ffi_guard([&] {
        if (GtkWidget* child = gtk_widget_get_first_child(widget)) {
            int min_width = 0, min_height = 0;
            gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &min_width, nullptr, nullptr, nullptr);
            gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &min_height, nullptr, nullptr, nullptr);
            // The child never gets less than its minimum: in a host 100 wide, a child with minimum
            // 140 is given 140 and extends past the host.
            gtk_widget_allocate(child, std::max(width, min_width), std::max(height, min_height), baseline, nullptr);
        }
        // Called without the borrow, so the callback may replace itself.
        const std::shared_ptr<const WidthCallback> callback = *data_of(widget).width_callback.borrow();
        // Reports the host's own width, so 100 in that case and not the child's 140. It runs on
        // every allocation, also when the width is unchanged or there is no child.
        if (callback && *callback) (*callback)(width);
    });
}

// A GTK widget must unparent its children before it is finalized. Dispose can run more than once;
// a later run finds no child and only chains up.
void dispose(GObject* object) noexcept {
    process::ffi_guard([&] {
        while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
    });
    G_OBJECT_CLASS(kuv_settings_slot_host_parent_class)->dispose(object);
}

// The data is deleted here and not in dispose, because a disposed widget can still be called while
// others hold references to it.
void finalize(GObject* object) noexcept {
    delete reinterpret_cast<KuvSettingsSlotHost*>(object)->data;
    G_OBJECT_CLASS(kuv_settings_slot_host_parent_class)->finalize(object);
}

} // namespace
} // namespace kuv::settings::gtk

static void kuv_settings_slot_host_class_init(KuvSettingsSlotHostClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = &kuv::settings::gtk::dispose;
    G_OBJECT_CLASS(klass)->finalize = &kuv::settings::gtk::finalize;
    GTK_WIDGET_CLASS(klass)->measure = &kuv::settings::gtk::measure;
    GTK_WIDGET_CLASS(klass)->size_allocate = &kuv::settings::gtk::size_allocate;
}

static void kuv_settings_slot_host_init(KuvSettingsSlotHost* self) {
    self->data = new kuv::settings::gtk::detail::SlotHostData;
}

namespace kuv::settings::gtk {

GType slot_host_type() { return kuv_settings_slot_host_get_type(); }

bool is_slot_host(GtkWidget* widget) {
    return widget != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, slot_host_type());
}

GtkWidget* new_slot_host(bool follow_child_height) {
    // g_object_new runs the init function, so the data exists when the next line sets the flag.
    GtkWidget* host = GTK_WIDGET(g_object_new(slot_host_type(), nullptr));
    data_of(host).follow_child_height = follow_child_height;
    return host;
}

// An empty callback switches the reports off, since size_allocate tests it before the call. A new
// one first hears a width at the next allocation.
void set_width_callback(GtkWidget* host, WidthCallback callback) {
    if (!is_slot_host(host)) throw Panic("kuv-piece-settings: the widget is not a KuvSettingsSlotHost");
    auto previous = std::make_shared<const WidthCallback>(std::move(callback));
    {
        auto slot = data_of(host).width_callback.borrow();
        std::swap(*slot, previous);
    }
    // `previous`, the earlier callback, is released here, after the borrow ended.
}

} // namespace kuv::settings::gtk
