/*
 * Defines a GtkDrawingArea subclass that replays a stored display list. Instance initialisation
 * allocates the hit record and installs the draw handler; new_canvas then stores the drawing in
 * the toolkit state and writes the node into that record. Each paint looks the drawing up again,
 * so show_drawing only has to swap the entry and queue a redraw. Pointer containment is answered
 * from the hit record, which lives until finalisation.
 */
#include "canvas_widget.hpp"

#include "vector_replay.hpp"

#include "../images/decoded_images.hpp"
#include "../input/focus_handling.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/process/ffi_guard.hpp>
#include <kuv/spec/capture_scale.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>

#include <algorithm>

// The GObject boilerplate names its functions after the type.
struct KuvCanvas {
    // The parent instance has to stay the first member, because GObject and the casts here use one
    // address for both types.
    GtkDrawingArea parent_instance;
    kuv::gtk::HitRecord* hit;
};
struct KuvCanvasClass {
    GtkDrawingAreaClass parent_class;
};

// The macro expects kuv_canvas_init and kuv_canvas_class_init under exactly these names, and
// generates kuv_canvas_get_type and kuv_canvas_parent_class.
G_DEFINE_TYPE(KuvCanvas, kuv_canvas, GTK_TYPE_DRAWING_AREA)

namespace kuv::gtk::vector {
namespace {

double canvas_device_scale(GtkWidget* widget) {
    const int factor = gtk_widget_get_scale_factor(widget);
    // With a capture scale of 1.5, a factor of 1 gives 1.5 and a factor of 2 gives 2.
    return std::max(capture_scale().value_or(1.0), factor < 2 ? 1.0 : static_cast<double>(factor));
}

void draw_canvas(GtkDrawingArea* area, cairo_t* cr, int, int, gpointer) noexcept {
    process::ffi_guard([&] {
        // Holding the shared pointer keeps this list alive until the paint ends, even if the entry
        // is replaced meanwhile.
        const CanvasDrawing drawing = shown_drawing(GTK_WIDGET(area));
        if (drawing)
            draw(cr, drawing->words, drawing->texts, canvas_device_scale(GTK_WIDGET(area)), &images::decoded_pixbuf);
    });
}

} // namespace

GtkWidget* new_canvas(const canvas::DisplayList& drawing, std::uint64_t node_key) {
    GtkWidget* widget = GTK_WIDGET(g_object_new(kuv_canvas_get_type(), nullptr));
    detail::toolkit_state().canvas_drawings.insert(widget, std::make_shared<const canvas::DisplayList>(drawing));
    // The record already exists here, since kuv_canvas_init ran inside g_object_new.
    reinterpret_cast<KuvCanvas*>(widget)->hit->node = node_key;
    make_canvas_focusable(widget);
    attach_text_input(widget, node_key);
    return widget;
}

bool is_canvas(GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_TYPE(widget, kuv_canvas_get_type()); }

bool show_drawing(GtkWidget* widget, canvas::DisplayList drawing) {
    if (!is_canvas(widget)) return false;
    detail::toolkit_state().canvas_drawings.insert(widget, std::make_shared<const canvas::DisplayList>(std::move(drawing)));
    gtk_widget_queue_draw(widget);
    return true;
}

CanvasDrawing shown_drawing(GtkWidget* widget) {
    if (!is_canvas(widget)) return nullptr;
    return detail::toolkit_state().canvas_drawings.get(widget).value_or(nullptr);
}

HitRecord* canvas_hit_record(GtkWidget* widget) {
    return is_canvas(widget) ? reinterpret_cast<KuvCanvas*>(widget)->hit : nullptr;
}

} // namespace kuv::gtk::vector

namespace {

void kuv_canvas_finalize(GObject* object) {
    auto* canvas = reinterpret_cast<KuvCanvas*>(object);
    delete canvas->hit;
    // Chaining up comes last, because the parent's finalisers tear down the rest of the instance.
    G_OBJECT_CLASS(kuv_canvas_parent_class)->finalize(object);
}

gboolean kuv_canvas_contains(GtkWidget* widget, double x, double y) noexcept {
    // If the hit test fails, the point counts as outside the canvas.
    return kuv::process::ffi_guard(FALSE, [&]() -> gboolean {
        return kuv::gtk::hit_test(widget, *reinterpret_cast<KuvCanvas*>(widget)->hit, x, y) ? TRUE : FALSE;
    });
}

} // namespace

static void kuv_canvas_class_init(KuvCanvasClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = kuv_canvas_finalize;
    GTK_WIDGET_CLASS(klass)->contains = kuv_canvas_contains;
}

static void kuv_canvas_init(KuvCanvas* self) {
    self->hit = new kuv::gtk::HitRecord();
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(self), kuv::gtk::vector::draw_canvas, nullptr, nullptr);
}
