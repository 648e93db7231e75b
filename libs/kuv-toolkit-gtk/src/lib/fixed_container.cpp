#include "fixed_container.hpp"

#include "pixel_sizes.hpp"
#include "toolkit_state.hpp"

#include "../theme/surface_css.hpp"

#include <kuv/process/ffi_guard.hpp>

#include <algorithm>

// The GObject boilerplate names its functions after the type.
struct KuvFixed {
    GtkFixed parent_instance;
    kuv::gtk::HitRecord* hit;
};
struct KuvFixedClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(KuvFixed, kuv_fixed, GTK_TYPE_FIXED)

namespace kuv::gtk::fixed {
namespace {

// How a child of a fixed container is turned. GtkFixed keeps position and
// transform as one matrix, so each is kept apart (the position in the
// renderer's state) to rebuild it.
WidgetStore<NodeTransform>& child_transforms() {
    static thread_local WidgetStore<NodeTransform> transforms;
    return transforms;
}


gboolean fixed_contains(GtkWidget* widget, double x, double y) noexcept {
    return process::ffi_guard<gboolean>(FALSE, [&]() -> gboolean {
        return hit_test(widget, *reinterpret_cast<KuvFixed*>(widget)->hit, x, y);
    });
}

void fixed_finalize(GObject* object) {
    delete reinterpret_cast<KuvFixed*>(object)->hit;
    G_OBJECT_CLASS(kuv_fixed_parent_class)->finalize(object);
}

} // namespace

GtkWidget* new_fixed() { return GTK_WIDGET(g_object_new(kuv_fixed_get_type(), nullptr)); }

bool is_fixed(GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_TYPE(widget, kuv_fixed_get_type()); }

HitRecord* fixed_hit_record(GtkWidget* widget) {
    return is_fixed(widget) ? reinterpret_cast<KuvFixed*>(widget)->hit : nullptr;
}

void fixed_move(GtkWidget* fixed, GtkWidget* child, Rect frame) {
    detail::toolkit_state().child_positions.insert(
        child, GRAPHENE_POINT_INIT(static_cast<float>(frame.x), static_cast<float>(frame.y)));
    set_child_transform(fixed, child, child_transform(child), frame.width, frame.height);
    // Whole points upward, as the layout measured them: a label never gets
    // less than its text needs.
    gtk_widget_set_size_request(child, detail::ceil_to_int(std::max(frame.width, 0.0)),
                                detail::ceil_to_int(std::max(frame.height, 0.0)));
    theme::set_surface_css(child, frame.width, frame.height);
}

void set_child_transform(GtkWidget* fixed, GtkWidget* child, const NodeTransform& t, double width, double height) {
    child_transforms().insert(child, t);
    const graphene_point_t p = child_position(child).value_or(GRAPHENE_POINT_INIT(0, 0));
    GskTransform* transform = nullptr;
    if (t.is_identity()) {
        transform = gsk_transform_translate(nullptr, &p);
    } else {
        const float w = static_cast<float>(width > 0 ? width : gtk_widget_get_width(child));
        const float h = static_cast<float>(height > 0 ? height : gtk_widget_get_height(child));
        const graphene_point_t pivot = GRAPHENE_POINT_INIT(w * static_cast<float>(t.anchor_x), h * static_cast<float>(t.anchor_y));
        const graphene_point_t to_anchor = GRAPHENE_POINT_INIT(static_cast<float>(t.translation_x) + p.x + pivot.x,
                                                              static_cast<float>(t.translation_y) + p.y + pivot.y);
        const graphene_point_t back = GRAPHENE_POINT_INIT(-pivot.x, -pivot.y);
        transform = gsk_transform_translate(nullptr, &to_anchor);
        transform = gsk_transform_rotate(transform, static_cast<float>(t.rotation));
        transform = gsk_transform_scale(transform, static_cast<float>(t.scale_x), static_cast<float>(t.scale_y));
        transform = gsk_transform_translate(transform, &back);
    }
    // GTK lays the container out again on every transform it is given: the
    // layout places each child again on every pass, mostly where it stood.
    if (!gsk_transform_equal(gtk_fixed_get_child_transform(GTK_FIXED(fixed), child), transform))
        gtk_fixed_set_child_transform(GTK_FIXED(fixed), child, transform);
    gsk_transform_unref(transform);
}

NodeTransform child_transform(GtkWidget* child) { return child_transforms().get(child).value_or(NodeTransform{}); }

std::optional<graphene_point_t> child_position(GtkWidget* child) {
    return detail::toolkit_state().child_positions.get(child);
}

} // namespace kuv::gtk::fixed

static void kuv_fixed_class_init(KuvFixedClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = kuv::gtk::fixed::fixed_finalize;
    GTK_WIDGET_CLASS(klass)->contains = kuv::gtk::fixed::fixed_contains;
}

static void kuv_fixed_init(KuvFixed* self) { self->hit = new kuv::gtk::HitRecord(); }
