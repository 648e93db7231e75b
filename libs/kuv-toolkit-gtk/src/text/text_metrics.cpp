/*
 * Shapes text with Pango outside any widget and lists the fonts of the default Cairo font map.
 * Each public call makes its own context from that map and drops it on return, so no state is
 * shared between calls. Measuring lays out the text and a lone "H" in one font, then converts the
 * extents from Pango units to pixels.
 */
#include "text_metrics.hpp"

#include "label_text.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <pango/pangocairo.h>

#include <algorithm>

namespace kuv::gtk::text {
namespace {

// PANGO_SCALE is 1024, so 1536 units give 1.5; dividing as double keeps the fraction.
double pixels(int pango_units) { return pango_units / static_cast<double>(PANGO_SCALE); }

// Pango copies the description and the text, so the caller may free both once this returns.
GObjectPtr<PangoLayout> paragraph_layout(PangoContext* context, const PangoFontDescription* font,
                                         std::string_view text) {
    auto layout = GObjectPtr<PangoLayout>::adopt(pango_layout_new(context));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    // The length is passed because a string_view need not end in a null byte.
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

FontFace face_of(PangoFontFace* face) {
    PangoFontDescription* description = pango_font_face_describe(face);
    // Clamped before the cast below, so the weight always fits 16 bits.
    const int weight = std::clamp(static_cast<int>(pango_font_description_get_weight(description)), 0, 1000);
    const PangoStyle style = pango_font_description_get_style(description);
    pango_font_description_free(description);
    return {pango_font_face_get_face_name(face), font_weight_step(static_cast<std::uint16_t>(weight)),
            style == PANGO_STYLE_ITALIC};
}

} // namespace

TextMetrics measure_text(const TextStyle& style, std::string_view text) {
    auto context = GObjectPtr<PangoContext>::adopt(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    PangoFontDescription* font = font_description_for(style.font, style.pixel_size);
    const auto measured = paragraph_layout(context.get(), font, text);
    const auto capital = paragraph_layout(context.get(), font, "H");
    pango_font_description_free(font);

    PangoRectangle ink, logical, capital_ink;
    pango_layout_get_extents(measured.get(), &ink, &logical);
    // The logical box of the "H" is not needed, and Pango accepts null for it.
    pango_layout_get_extents(capital.get(), &capital_ink, nullptr);
    // The cap height is the distance from the top of the H's ink to its baseline: a baseline at 14
    // and ink starting at 4 give 10.
    return {pixels(ink.x),           pixels(ink.y),
            pixels(ink.width),       pixels(ink.height),
            pixels(logical.width),   pixels(logical.height),
            pixels(pango_layout_get_baseline(measured.get())),
            pixels(pango_layout_get_baseline(capital.get()) - capital_ink.y)};
}

std::vector<FontFamily> font_families() {
    auto context = GObjectPtr<PangoContext>::adopt(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    PangoFontFamily** families = nullptr;
    int family_count = 0;
    pango_context_list_families(context.get(), &families, &family_count);
    std::vector<FontFamily> listed;
    listed.reserve(static_cast<std::size_t>(std::max(family_count, 0)));
    for (int i = 0; i < family_count; ++i) {
        FontFamily family{pango_font_family_get_name(families[i]), {}};
        PangoFontFace** faces = nullptr;
        int face_count = 0;
        pango_font_family_list_faces(families[i], &faces, &face_count);
        for (int j = 0; j < face_count; ++j) family.faces.push_back(face_of(faces[j]));
        // Only the array is ours to free; the faces in it belong to Pango.
        g_free(faces);
        listed.push_back(std::move(family));
    }
    g_free(families);
    return listed;
}

} // namespace kuv::gtk::text
