/*
 * Implements a GdkPaintable that draws a parsed SVG as vectors, and a separate one-off rendering
 * of SVG data into a pixbuf. svg_paintable_new reads the file, takes a live document with the same
 * bytes or parses a new one, and fills the SvgData that the instance initialiser allocated. GTK
 * then calls the interface functions, which read that data to report a size and to draw. Documents
 * are shared through a per-thread table of weak references, while size and tint belong to each
 * paintable. Finalizing a paintable drops its document reference and deletes its data.
 */
#include "svg_paintable.hpp"

#include "../lib/log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kuv::gtk::images::detail {

inline constexpr std::string_view kVectorLog = "kuv_toolkit_gtk::vector";
inline constexpr std::string_view kVectorDrawLog = "kuv_toolkit_gtk::vector::imp";

// The size is the one reported to GTK, after any fit scaling, and may differ from the document's
// own. The document pointer owns one reference, released in finalize.
struct SvgData {
    std::string path;
    RsvgHandle* document = nullptr;
    double width = 0, height = 0;
    std::optional<Rgba> tint;
};

} // namespace kuv::gtk::images::detail

// The GObject boilerplate names its functions after the type.
struct KuvSvgPaintable {
    // Must stay the first member: GObject casts between the instance and its parent by address.
    GObject parent_instance;
    // Held by pointer because GObject allocates instances without running C++ constructors; init
    // and finalize create and delete it.
    kuv::gtk::images::detail::SvgData* data;
};
struct KuvSvgPaintableClass {
    GObjectClass parent_class;
};

namespace {
void kuv_svg_paintable_interface_init(GdkPaintableInterface* iface);
}

// Defines the get_type function and the parent class pointer, and expects the class_init and init
// functions found at the end.
G_DEFINE_TYPE_WITH_CODE(KuvSvgPaintable, kuv_svg_paintable, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GDK_TYPE_PAINTABLE, kuv_svg_paintable_interface_init))

namespace kuv::gtk::images {
namespace {

using detail::SvgData;

// The cast is unchecked, so a paintable from outside must pass is_svg_paintable first.
SvgData& svg_data(GdkPaintable* paintable) { return *reinterpret_cast<KuvSvgPaintable*>(paintable)->data; }

// Rounded up into the signed 32-bit range; NaN is 0.
int intrinsic_side(double side) {
    if (std::isnan(side)) return 0;
    // 24.2 becomes 25. The clamp comes before the cast because converting an out-of-range double
    // to int is undefined.
    return static_cast<int>(std::clamp(std::ceil(side), -2147483648.0, 2147483647.0));
}

// The document's size in pixels, else its view box; none unless both sides
// are positive.
std::optional<std::pair<double, double>> intrinsic_size(RsvgHandle* document) {
    double width = 0, height = 0;
    // Fails when the document gives no size that can be turned into pixels, such as percentages; a
    // view box of 0 0 24 24 then gives 24 × 24.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(document, &width, &height)) {
        gboolean has_view_box = FALSE;
        RsvgRectangle view_box{};
        rsvg_handle_get_intrinsic_dimensions(document, nullptr, nullptr, nullptr, nullptr, &has_view_box, &view_box);
        if (!has_view_box) return std::nullopt;
        width = view_box.width, height = view_box.height;
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    return std::pair{width, height};
}

struct SizedDocument {
    RsvgHandle* document;
    std::pair<double, double> size;
};

// A document just loaded (or its load error, logged with `what`) kept only
// when it has a size; the caller owns the handle it returns.
std::optional<SizedDocument> sized(RsvgHandle* document, GError* error, std::string_view what) {
    // Consumes whatever it is given: the error is freed after logging, and a document without a
    // size is released.
    if (!document) {
        log::warn(detail::kVectorLog, "SVG {} failed: {}", what, error ? error->message : "");
        g_clear_error(&error);
        return std::nullopt;
    }
    const auto size = intrinsic_size(document);
    if (!size) {
        g_object_unref(document);
        return std::nullopt;
    }
    return SizedDocument{document, *size};
}

// A file's parsed document, shared by the paintables made from the same
// bytes while any of them lives: a list shows the same few symbols on each
// of its rows, and every parse of one costs tens of kilobytes. Drawing
// leaves the document as it is.
struct SharedDocument {
    // The whole content is kept for comparison, so an edited file is noticed even though its path
    // is the same.
    std::string bytes;
    // Weak, so the table does not keep a document alive; once the last paintable is gone, the next
    // load parses again.
    WeakRef<RsvgHandle> document;
    std::pair<double, double> size;
};

std::unordered_map<std::string, SharedDocument>& shared_documents() {
    // One table per thread, so access needs no lock and documents are not shared between threads
    // through it.
    thread_local std::unordered_map<std::string, SharedDocument> documents;
    return documents;
}

// The file's document parsed from its bytes, with references inside it
// resolved beside the file (the caller owns it), or null with the error.
RsvgHandle* parse_file(const std::string& file, GBytes* bytes, GError** error) {
    const auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    const auto base = GObjectPtr<GFile>::adopt(g_file_new_for_path(file.c_str()));
    return rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, error);
}

// The document a paintable of the same bytes holds, else one parsed now
// (the caller owns the handle).
std::optional<SizedDocument> load_document(const std::string& file) {
    const std::string what = "load of " + file;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    // The file is read on every call, even when a shared document exists, because its bytes decide
    // whether that document still fits.
    if (!g_file_get_contents(file.c_str(), &contents, &length, &error)) return sized(nullptr, error, what);
    // The GBytes takes over the buffer, so the view below is valid until this function returns.
    const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(g_bytes_new_take(contents, length), g_bytes_unref);
    const std::string_view read(contents, length);
    SharedDocument& shared = shared_documents()[file];
    // Ten paintables of one unchanged file cost one parse while any of them lives; release() hands
    // each caller a reference of its own.
    if (shared.bytes == read)
        if (auto held = shared.document.get()) return SizedDocument{held.release(), shared.size};
    auto document = sized(parse_file(file, bytes.get(), &error), error, what);
    // Replaced only after a successful load. Paintables made from the earlier bytes hold their own
    // reference and go on drawing the old document.
    if (document) shared = SharedDocument{std::string(read), WeakRef<RsvgHandle>(document->document), document->size};
    return document;
}

void svg_snapshot(GdkPaintable* paintable, GdkSnapshot* target, double width, double height) noexcept {
    process::ffi_guard([&] {
        const SvgData& data = svg_data(paintable);
        // All early returns come before the push below, so each push keeps its matching pop.
        if (!GTK_IS_SNAPSHOT(target) || !data.document || !(width > 0) || !(height > 0)) return;
        GtkSnapshot* snapshot = GTK_SNAPSHOT(target);
        if (data.tint) {
            graphene_matrix_t matrix;
            // The zeros discard the source colour and the last entry multiplies alpha by the
            // tint's; the offset then adds the tint's colour. With tint (1, 0, 0) and alpha 0.8, a
            // pixel of alpha 0.5 becomes red at alpha 0.4.
            const float values[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<float>(data.tint->alpha)};
            graphene_matrix_init_from_float(&matrix, values);
            graphene_vec4_t offset;
            graphene_vec4_init(&offset, static_cast<float>(data.tint->red), static_cast<float>(data.tint->green),
                               static_cast<float>(data.tint->blue), 0);
            gtk_snapshot_push_color_matrix(snapshot, &matrix, &offset);
        }
        const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
        // Maps the stored size onto the requested one, each axis by itself: 24 × 24 drawn at 48 ×
        // 96 is scaled by 2 and by 4.
        cairo_scale(cr, width / data.width, height / data.height);
        const RsvgRectangle viewport{0, 0, data.width, data.height};
        GError* error = nullptr;
        // A failure is logged without returning, so the context is still destroyed and the colour
        // matrix popped.
        if (!rsvg_handle_render_document(data.document, cr, &viewport, &error)) {
            log::warn(detail::kVectorDrawLog, "SVG render failed: {}", error ? error->message : "");
            g_clear_error(&error);
        }
        cairo_destroy(cr);
        if (data.tint) gtk_snapshot_pop(snapshot);
    });
}

// Only the size is declared static; the contents are not, because set_svg_tint can change them.
GdkPaintableFlags svg_flags(GdkPaintable*) noexcept { return GDK_PAINTABLE_STATIC_SIZE; }
int svg_intrinsic_width(GdkPaintable* paintable) noexcept { return intrinsic_side(svg_data(paintable).width); }
int svg_intrinsic_height(GdkPaintable* paintable) noexcept { return intrinsic_side(svg_data(paintable).height); }
double svg_intrinsic_aspect_ratio(GdkPaintable* paintable) noexcept {
    const SvgData& data = svg_data(paintable);
    return data.height > 0 ? data.width / data.height : 1.0;
}

// Premultiplied blue, green, red, alpha to straight red, green, blue, alpha.
void unpremultiply_row(const std::uint8_t* from, std::uint8_t* to, int width) {
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
        const unsigned alpha = from[3];
        // Nothing can be recovered from a fully transparent pixel, and dividing by its alpha is
        // impossible.
        if (alpha == 0) {
            std::fill_n(to, 4, 0);
            continue;
        }
        // Index 2 - c swaps blue and red, and half the alpha rounds the division: 64 at alpha 128
        // gives (16320 + 64) / 128 = 128. The cap holds a channel larger than its alpha at 255.
        for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(std::min((from[2 - c] * 255U + alpha / 2) / alpha, 255U));
        to[3] = static_cast<std::uint8_t>(alpha);
    }
}

int pixel_side(double side) {
    // At least one pixel, so a very thin document keeps both sides: 0.128 rounds to 0 and is
    // raised to 1.
    const double rounded = std::round(side);
    return static_cast<int>(std::clamp(rounded, 1.0, 2147483647.0));
}

} // namespace

GdkPaintable* svg_paintable_new(std::string_view path, std::optional<Rgba> tint, std::optional<double> fit_target) {
    // A NUL would cut the path short in the C file functions.
    if (!utf8::is_valid(path) || path.find('\0') != std::string_view::npos) return nullptr;
    const std::string file(path);
    const auto document = load_document(file);
    if (!document) return nullptr;
    const auto [width, height] = document->size;
    // A 48 × 24 document with target 96 gets scale 2 and reports 96 × 48. Only the stored size
    // changes, never the shared document.
    const double scale = fit_target ? *fit_target / std::max(width, height) : 1.0;
    auto* paintable = GDK_PAINTABLE(g_object_new(kuv_svg_paintable_get_type(), nullptr));
    SvgData& data = svg_data(paintable);
    // The reference returned by load_document passes to the paintable here.
    data = SvgData{file, document->document, width * scale, height * scale, tint};
    return paintable;
}

bool is_svg_paintable(GdkPaintable* paintable) {
    return paintable && G_TYPE_CHECK_INSTANCE_TYPE(paintable, kuv_svg_paintable_get_type());
}

bool svg_paintable_has_path(GdkPaintable* paintable, std::string_view path) {
    // The type check must come first, since svg_data casts without looking; null and other kinds
    // of paintable answer false.
    return is_svg_paintable(paintable) && svg_data(paintable).path == path;
}

void set_svg_tint(GdkPaintable* paintable, std::optional<Rgba> tint) {
    if (!is_svg_paintable(paintable)) return;
    svg_data(paintable).tint = tint;
    // Asks for a redraw without a new layout. Other paintables sharing the document keep their own
    // tint.
    gdk_paintable_invalidate_contents(paintable);
}

GdkPixbuf* rasterize_svg(std::string_view data, int target) {
    GError* error = nullptr;
    // Parsed anew on each call, outside the shared table, and with no base file for relative
    // references.
    RsvgHandle* decoded = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &error);
    const auto sized_document = sized(decoded, error, "decode");
    if (!sized_document) return nullptr;
    RsvgHandle* document = sized_document->document;
    const auto size = &sized_document->size;
    // A 100 × 50 document with target 64 gets scale 0.64 and becomes 64 × 32.
    const double scale = target / std::max(size->first, size->second);
    const int width = pixel_side(size->first * scale), height = pixel_side(size->second * scale);
    // At four bytes a pixel, a row of 2^29 pixels would take 2^31 bytes, one more than an int can
    // hold.
    if (width >= (1 << 29)) {
        g_object_unref(document);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    GdkPixbuf* pixbuf = nullptr;
    // A context made on a failed surface carries that surface's error, so this single check covers
    // both.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        if (rsvg_handle_render_document(document, cr, &viewport, &error)) {
            cairo_surface_flush(surface);
            // Created only after a successful render, so a non-null pixbuf below means there are
            // pixels to copy.
            pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
        } else {
            log::warn(detail::kVectorLog, "SVG render failed: {}", error ? error->message : "");
            g_clear_error(&error);
        }
    }
    if (pixbuf) {
        const std::uint8_t* rows = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Copied row by row because the surface and the pixbuf may pad their rows differently.
        for (int y = 0; y < height; ++y)
            unpremultiply_row(rows + static_cast<std::ptrdiff_t>(y) * stride,
                              gdk_pixbuf_get_pixels(pixbuf) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf),
                              width);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(document);
    return pixbuf;
}

} // namespace kuv::gtk::images

namespace {

void kuv_svg_paintable_finalize(GObject* object) {
    auto* self = reinterpret_cast<KuvSvgPaintable*>(object);
    // Null when the object was created but never filled by svg_paintable_new.
    if (self->data->document) g_object_unref(self->data->document);
    delete self->data;
    // Chaining up comes last, once this type's own data is gone, so that GObject can finish its
    // part.
    G_OBJECT_CLASS(kuv_svg_paintable_parent_class)->finalize(object);
}

// Entries not set here keep GDK's default behaviour.
void kuv_svg_paintable_interface_init(GdkPaintableInterface* iface) {
    iface->snapshot = kuv::gtk::images::svg_snapshot;
    iface->get_flags = kuv::gtk::images::svg_flags;
    iface->get_intrinsic_width = kuv::gtk::images::svg_intrinsic_width;
    iface->get_intrinsic_height = kuv::gtk::images::svg_intrinsic_height;
    iface->get_intrinsic_aspect_ratio = kuv::gtk::images::svg_intrinsic_aspect_ratio;
}

} // namespace

static void kuv_svg_paintable_class_init(KuvSvgPaintableClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = kuv_svg_paintable_finalize;
}

// Runs inside g_object_new, so the data exists with a null document and zero size before
// svg_paintable_new fills it.
static void kuv_svg_paintable_init(KuvSvgPaintable* self) { self->data = new kuv::gtk::images::detail::SvgData; }
