/*
 * Defines a GTK widget that positions its children itself, through GObject class functions and a
 * C++ wrapper API. Callers record a frame per child with set_child_frame and may give a relayout
 * callback and a content height with set_layout. When GTK allocates the widget at a new width, the
 * relayout callback runs first, the frames it records are read next, and the children are
 * allocated from them. A fill cell ignores frames and gives its children its whole box. That state
 * sits in one CellData per widget, which lives from kuv_cell_init to finalize.
 */
#include "pixel_sizes.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/cell.hpp>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace kuv::gtk::cell::detail {

struct CellData {
    BorrowCell<std::shared_ptr<const Relayout>> relayout{{}, "kuv-toolkit-gtk: cell relayout already in use"};
    BorrowCell<std::shared_ptr<const ContentHeight>> content_height{
        {}, "kuv-toolkit-gtk: cell content height already in use"};
    BorrowCell<std::shared_ptr<const AllocateHook>> allocate_hook{{}, "kuv-toolkit-gtk: cell allocate hook already in use"};
    // Each entry goes with one weak reference on its child, whose callback erases the entry; code
    // that adds or drops an entry has to keep the two paired.
    BorrowCell<std::unordered_map<GtkWidget*, ChildFrame>> child_frames{
        {}, "kuv-toolkit-gtk: cell child frames already in use"};
    // The width the relayout callback last ran for; 0 makes the next allocation with a positive
    // width run it.
    int last_width = 0;
    // True while the relayout callback runs, so that frames it records don't queue another resize.
    bool in_relayout = false;
    bool fill = false;
};

} // namespace kuv::gtk::cell::detail

// The GObject boilerplate names its functions after the type.
struct KuvCell {
    GtkWidget parent_instance;
    // GObject allocates the instance without running C++ constructors, so the C++ members live
    // behind this pointer.
    kuv::gtk::cell::detail::CellData* data;
};
struct KuvCellClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(KuvCell, kuv_cell, GTK_TYPE_WIDGET)

namespace kuv::gtk::cell {
namespace {

using detail::CellData;

// Does no type check: it is for the class functions, which GTK calls on cells, and for widgets
// that went through checked.
CellData& data_of(GtkWidget* widget) { return *reinterpret_cast<KuvCell*>(widget)->data; }

KuvCell* checked(GtkWidget* widget) {
    if (!is_cell(widget)) throw Panic("kuv-toolkit-gtk: the widget is not a KuvCell");
    return reinterpret_cast<KuvCell*>(widget);
}

// A frame entry must not outlive its child: another widget may later get its address.
void forget_child(gpointer cell, GObject* child) noexcept {
    // GLib has already used up the weak reference when it calls this, so only the map entry is
    // left to remove.
    process::ffi_guard([&] { data_of(GTK_WIDGET(cell)).child_frames.borrow()->erase(GTK_WIDGET(child)); });
}

// The lowest edge of the recorded frames, never below 0: frames ending at 18 and 30.5 give 31.
int frames_bottom(CellData& data) {
    int bottom = 0;
    for (const auto& [child, frame] : *data.child_frames.borrow())
        bottom = std::max(bottom, gtk::detail::ceil_to_int(frame.y + frame.height));
    return bottom;
}

void measure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural, int* minimum_baseline,
             int* natural_baseline) noexcept {
    *minimum = *natural = 0;
    *minimum_baseline = *natural_baseline = -1;
    process::ffi_guard([&] {
        CellData& data = data_of(widget);
        // Zero is reported for widths and for fill cells, so a cell asks for no width of its own
        // and a fill cell for no height either.
        if (orientation == GTK_ORIENTATION_HORIZONTAL || data.fill) return;
        double content = 0;
        {
            auto slot = data.content_height.borrow();
            if (*slot) content = (**slot)(widget);
        }
        *minimum = *natural = content > 0 ? gtk::detail::ceil_to_int(content) : frames_bottom(data);
    });
}

// A popover shown from a cell (row actions) is placed by GTK beside it.
bool present_popover(GtkWidget* child) {
    if (!GTK_IS_POPOVER(child)) return false;
    gtk_popover_present(GTK_POPOVER(child));
    return true;
}

void allocate_filled(GtkWidget* widget, CellData& data, int width, int height) {
    // The shared pointer is copied so that the borrow ends before the hook runs: the hook may then
    // replace itself and still live until it returns.
    std::shared_ptr<const AllocateHook> hook = *data.allocate_hook.borrow();
    if (hook && *hook) (*hook)(width, height);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (present_popover(child)) continue;
        int min_width = 0, min_height = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &min_width, nullptr, nullptr, nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &min_height, nullptr, nullptr, nullptr);
        // A child gets the cell's box but never less than its minimum: in a cell 100 wide, a child
        // needing 140 gets 140, and the overflow set in new_fill_cell clips the rest.
        GtkAllocation allocation{0, 0, std::max(min_width, width), std::max(min_height, height)};
        gtk_widget_size_allocate(child, &allocation, -1);
    }
}

void relayout_for(GtkWidget* widget, CellData& data, int width) {
    auto slot = data.relayout.borrow();
    // Two tests, because the pointer is null before set_layout, and afterwards it may point to an
    // empty callback.
    if (!*slot || !**slot) return;
    data.last_width = width;
    data.in_relayout = true;
    process::ffi_guard([&] { (**slot)(widget, width); });
    data.in_relayout = false;
}

void allocate_framed(GtkWidget* widget, CellData& data, int width) {
    // The callback runs once per width: a second allocation at 320 reuses the frames of the first.
    // It has to come before the copy below, which would otherwise hold the frames of the old
    // width.
    if (width > 0 && width != data.last_width) relayout_for(widget, data, width);
    // A copy, so the frames are not borrowed while GTK measures and allocates the children.
    const auto frames = *data.child_frames.borrow();
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (present_popover(child)) continue;
        ChildFrame frame;
        if (const auto found = frames.find(child); found != frames.end()) frame = found->second;
        int min_width = 0, min_height = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &min_width, nullptr, nullptr, nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &min_height, nullptr, nullptr, nullptr);
        // The position stays fractional as a translation, while the size is rounded to whole
        // points. gtk_widget_allocate takes over the transform, so nothing is released here.
        const graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(frame.x), static_cast<float>(frame.y));
        gtk_widget_allocate(child, std::max(min_width, gtk::detail::round_to_int(frame.width)),
                            std::max(min_height, gtk::detail::round_to_int(frame.height)), -1,
                            gsk_transform_translate(nullptr, &at));
    }
}

void size_allocate(GtkWidget* widget, int width, int height, int) noexcept {
    process::ffi_guard([&] {
        CellData& data = data_of(widget);
        if (data.fill) allocate_filled(widget, data, width, height);
        else allocate_framed(widget, data, width);
    });
}

void dispose(GObject* object) noexcept {
    process::ffi_guard([&] {
        GtkWidget* widget = GTK_WIDGET(object);
        // The map is emptied before the children go, and each weak reference is taken back with
        // its entry, so forget_child can't be called later with a dead cell. GObject may run
        // dispose more than once; a second run finds no entries and no children.
        for (const auto& [child, frame] : std::exchange(*data_of(widget).child_frames.borrow(), {}))
            g_object_weak_unref(G_OBJECT(child), &forget_child, widget);
        while (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_unparent(child);
    });
    G_OBJECT_CLASS(kuv_cell_parent_class)->dispose(object);
}

void finalize(GObject* object) noexcept {
    // Freed here and not in dispose, since data_of must still work after dispose has run.
    delete reinterpret_cast<KuvCell*>(object)->data;
    G_OBJECT_CLASS(kuv_cell_parent_class)->finalize(object);
}

} // namespace
} // namespace kuv::gtk::cell

static void kuv_cell_class_init(KuvCellClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = &kuv::gtk::cell::dispose;
    G_OBJECT_CLASS(klass)->finalize = &kuv::gtk::cell::finalize;
    GTK_WIDGET_CLASS(klass)->measure = &kuv::gtk::cell::measure;
    GTK_WIDGET_CLASS(klass)->size_allocate = &kuv::gtk::cell::size_allocate;
}

static void kuv_cell_init(KuvCell* self) { self->data = new kuv::gtk::cell::detail::CellData; }

namespace kuv::gtk::cell {

GType cell_type() { return kuv_cell_get_type(); }

bool is_cell(GtkWidget* widget) { return widget != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, cell_type()); }

GtkWidget* new_cell() { return GTK_WIDGET(g_object_new(cell_type(), nullptr)); }

GtkWidget* new_fill_cell() {
    GtkWidget* widget = new_cell();
    data_of(widget).fill = true;
    gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
    return widget;
}

// Replaces both callbacks. A cell that already has a width is relaid out at once, even at the
// width of its last relayout, since the new callback hasn't seen it; one without a width waits for
// its first allocation.
void set_layout(GtkWidget* widget, Relayout relayout, ContentHeight content_height) {
    CellData& data = data_of(GTK_WIDGET(checked(widget)));
    *data.relayout.borrow() = std::make_shared<const Relayout>(std::move(relayout));
    *data.content_height.borrow() = std::make_shared<const ContentHeight>(std::move(content_height));
    const int width = gtk_widget_get_width(widget);
    if (width < 1) {
        data.last_width = 0;
        return;
    }
    relayout_for(widget, data, width);
}

void set_allocate_hook(GtkWidget* widget, AllocateHook hook) {
    *data_of(GTK_WIDGET(checked(widget))).allocate_hook.borrow() = std::make_shared<const AllocateHook>(std::move(hook));
}

// Records the frame only; making the child a child of the cell is left to the caller.
void set_child_frame(GtkWidget* widget, GtkWidget* child, ChildFrame frame) {
    CellData& data = data_of(GTK_WIDGET(checked(widget)));
    {
        auto frames = data.child_frames.borrow();
        // The layout places every child again on each pass, mostly where it
        // stood: a resize would lay the whole window out again.
        if (const auto found = frames->find(child); found != frames->end() && found->second == frame) return;
        // Only a new entry takes a weak reference. Moving a child from y 0 to y 40 must not add a
        // second one, as remove_child and dispose take back just one.
        const bool added = frames->insert_or_assign(child, frame).second;
        if (added) g_object_weak_ref(G_OBJECT(child), &forget_child, widget);
    }
    if (!data.in_relayout) gtk_widget_queue_resize(widget);
}

void remove_child(GtkWidget* widget, GtkWidget* child) {
    CellData& data = data_of(GTK_WIDGET(checked(widget)));
    // The entry and its weak reference go first, because unparenting may drop the last reference
    // to the child.
    if (data.child_frames.borrow()->erase(child) > 0) g_object_weak_unref(G_OBJECT(child), &forget_child, widget);
    if (gtk_widget_get_parent(child) == widget) gtk_widget_unparent(child);
}

} // namespace kuv::gtk::cell
