/*
 * Turns a live widget into PNG bytes: it is recorded as a render node, optionally scaled over a
 * background, drawn to a texture by the renderer of its native, and encoded. The public functions
 * check the size and choose the widget to draw and the area to keep, then meet in render_png.
 * Nodes, textures and byte buffers are reference counted by hand there.
 */
#include "widget_capture.hpp"

#include <kuv/spec/capture_scale.hpp>

#include <adwaita.h>

namespace kuv::gtk::draw {
namespace {

// The window colours the capture background takes, dark and light.
constexpr GdkRGBA dark_background{34 / 255.0F, 34 / 255.0F, 38 / 255.0F, 1};
constexpr GdkRGBA light_background{250 / 255.0F, 250 / 255.0F, 251 / 255.0F, 1};

// The paintable is needed only until the snapshot is recorded. The returned node is the caller's
// to release, and is null when nothing was recorded.
GskRenderNode* widget_node(GtkWidget* widget, int width, int height) {
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    return node;
}

GskRenderNode* scaled_over_background(GskRenderNode* node, int width, int height, double scale) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // The scale comes before anything is appended, so background and node are both enlarged and
    // the area can stay in widget units: 200 × 100 at scale 2 covers 400 × 200.
    gtk_snapshot_scale(snapshot, static_cast<float>(scale), static_cast<float>(scale));
    const bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
    const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    gtk_snapshot_append_color(snapshot, dark ? &dark_background : &light_background, &area);
    gtk_snapshot_append_node(snapshot, node);
    return gtk_snapshot_free_to_node(snapshot);
}

// The drawn widget's rendering as PNG: at a scale, the given area of it
// enlarged by the scale over the window colour; without, the whole node.
std::expected<std::vector<std::uint8_t>, std::string> render_png(GtkWidget* drawn, int width, int height,
                                                                 std::optional<double> scale,
                                                                 const graphene_rect_t& area) {
    GskRenderNode* node = widget_node(drawn, width, height);
    if (!node) return std::unexpected("empty render node");
    if (scale) {
        GskRenderNode* scaled = scaled_over_background(node, width, height, *scale);
        // The scaled node holds its own reference to the one it wraps, so this one can go whether
        // or not the scaling gave a node.
        gsk_render_node_unref(node);
        if (!scaled) return std::unexpected("empty render node");
        node = scaled;
    }
    GtkNative* native = gtk_widget_get_native(drawn);
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    if (!native || !renderer) {
        gsk_render_node_unref(node);
        return std::unexpected(native ? "no renderer" : "no native");
    }
    graphene_rect_t viewport;
    // The node is already enlarged, so the area has to follow: 100 × 50 at (10, 20) becomes, at
    // scale 2, 200 × 100 at (20, 40). Without a scale the area is ignored and the node's bounds
    // decide, which can differ from the widget's size.
    if (scale) {
        const auto factor = static_cast<float>(*scale);
        viewport = GRAPHENE_RECT_INIT(area.origin.x * factor, area.origin.y * factor, area.size.width * factor,
                                      area.size.height * factor);
    } else {
        gsk_render_node_get_bounds(node, &viewport);
    }
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gsk_render_node_unref(node);
    GBytes* bytes = gdk_texture_save_to_png_bytes(texture);
    g_object_unref(texture);
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    // Copied, because the data belongs to bytes, which is released next.
    std::vector<std::uint8_t> png(data, data + size);
    g_bytes_unref(bytes);
    return png;
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> capture_png(GtkWidget* widget, std::optional<double> scale) {
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    if (width <= 0 || height <= 0) return std::unexpected("zero-size window");
    const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    return render_png(widget, width, height, scale, area);
}

std::expected<std::vector<std::uint8_t>, std::string> capture_in_window(GtkWidget* widget) {
    if (gtk_widget_get_width(widget) <= 0 || gtk_widget_get_height(widget) <= 0)
        return std::unexpected("zero-size window");
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native) return std::unexpected("no native");
    GtkWidget* window = GTK_WIDGET(native);
    graphene_rect_t area;
    // The bounds are taken in the window's coordinates, since it is the window that gets drawn.
    if (!gtk_widget_compute_bounds(widget, window, &area)) return std::unexpected("no native");
    // A missing scale becomes 1 rather than none, because render_png cuts to the area only when it
    // has a scale.
    return render_png(window, gtk_widget_get_width(window), gtk_widget_get_height(window),
                      capture_scale().value_or(1.0), area);
}

std::expected<std::vector<std::uint8_t>, std::string> capture_png(GtkWidget* widget) {
    return capture_png(widget, capture_scale());
}

} // namespace kuv::gtk::draw
