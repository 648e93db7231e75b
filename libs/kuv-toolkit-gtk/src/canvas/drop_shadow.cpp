/*
 * Lays a blurred silhouette of whatever a callback draws onto a context. The callback first draws
 * into an unbounded recording; its ink extents, cut down by the clip, set the size of an alpha
 * mask, which is filled from the recording, blurred in place and used to paint the shadow colour
 * at the offset. From the recording to the mask everything is measured in pixels, that is, device
 * units times device_scale.
 */
#include "drop_shadow.hpp"

#include "argb.hpp"
#include "blur.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace kuv::gtk::vector {
namespace {

constexpr double max_mask_pixels = 67108864;

struct MaskBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

MaskBox enlarged(MaskBox box, double by) { return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by}; }

// The clip's bounding box in the recording's pixels, when the context has one.
std::optional<MaskBox> clip_box(cairo_t* cr, const cairo_matrix_t& to_pixels) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // cairo reports an empty clip as four zeros; that and a context in error give no box.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)) return std::nullopt;
    MaskBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    // Under a rotation any corner can be the outermost, so all four are transformed.
    for (const auto& [cx, cy] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
        double x = cx, y = cy;
        cairo_matrix_transform_point(&to_pixels, &x, &y);
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    return box;
}

} // namespace

void paint_shadow(cairo_t* cr, const Shadow& shadow, const cairo_matrix_t& start_matrix, double device_scale,
                  const std::function<void(cairo_t*)>& draw) {
    const double g = device_scale;
    cairo_matrix_t current;
    cairo_get_matrix(cr, &current);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, g, g);
    cairo_matrix_t to_pixels;
    // The first operand is applied first: user space to device units, then device units to pixels.
    cairo_matrix_multiply(&to_pixels, &current, &scale);

    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* recorder = cairo_create(recording);
    cairo_set_matrix(recorder, &to_pixels);
    draw(recorder);
    cairo_destroy(recorder);
    double ink_x = 0, ink_y = 0, ink_w = 0, ink_h = 0;
    cairo_recording_surface_ink_extents(recording, &ink_x, &ink_y, &ink_w, &ink_h);
    if (cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS || !(ink_w > 0) || !(ink_h > 0)) {
        cairo_surface_destroy(recording);
        return;
    }

    const cairo_matrix_t& m0 = start_matrix;
    // The root of the determinant is one mean scale for both axes. Blur 10 under scales 2 and 8,
    // with g = 1, gives 10 * 0.5 * 4 = 20.
    const double s = shadow.blur * 0.5 * std::sqrt(std::abs(m0.xx * m0.yy - m0.yx * m0.xy)) * g;
    double dx = shadow.offset_x, dy = shadow.offset_y;
    cairo_matrix_transform_distance(&m0, &dx, &dy);
    dx *= g, dy *= g;
    const double p = blur_reach(s) + 1;

    MaskBox area{ink_x, ink_y, ink_x + ink_w, ink_y + ink_h};
    if (const auto clip = clip_box(cr, to_pixels)) {
        // The mask is painted shifted by the offset, so the clip is moved back by it. It is
        // widened by the blur's reach because ink just outside the clip can still blur into it.
        const MaskBox limit = enlarged({clip->x0 - dx, clip->y0 - dy, clip->x1 - dx, clip->y1 - dy}, p);
        area = {std::max(area.x0, limit.x0), std::max(area.y0, limit.y0), std::min(area.x1, limit.x1),
                std::min(area.y1, limit.y1)};
    }
    area = enlarged(area, p);
    const double left = std::floor(area.x0), top = std::floor(area.y0);
    const double width = std::ceil(area.x1) - left, height = std::ceil(area.y1) - top;
    // With both sides at least 1 and their product capped, each side fits the casts to int below.
    // The negated comparisons also turn NaN away.
    if (!(width >= 1) || !(height >= 1) || width * height > max_mask_pixels) {
        cairo_surface_destroy(recording);
        return;
    }

    cairo_surface_t* mask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(width), static_cast<int>(height));
    cairo_t* painter = cairo_create(mask);
    cairo_set_source_surface(painter, recording, -left, -top);
    cairo_paint(painter);
    cairo_destroy(painter);
    cairo_surface_destroy(recording);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    // The blur writes to the pixels directly, so cairo has to finish its drawing first and be told
    // of the change afterwards.
    cairo_surface_flush(mask);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask));
    const auto rows = static_cast<std::size_t>(height);
    blur_alpha(std::span(cairo_image_surface_get_data(mask), stride * rows), static_cast<std::size_t>(width), rows,
               stride, s);
    cairo_surface_mark_dirty(mask);

    cairo_save(cr);
    cairo_matrix_t unscale;
    cairo_matrix_init_scale(&unscale, 1 / g, 1 / g);
    // Replaces the drawing's matrix, so that one mask pixel covers 1 / g device units whatever
    // transform is in force.
    cairo_set_matrix(cr, &unscale);
    set_source_argb(cr, shadow.argb);
    cairo_mask_surface(cr, mask, left + dx, top + dy);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

} // namespace kuv::gtk::vector
