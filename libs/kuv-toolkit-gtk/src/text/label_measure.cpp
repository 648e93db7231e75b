/*
 * Works out a label's size without changing the label. It builds a separate Pango layout from the
 * label's record, or from its current text and attributes, takes the natural width, narrows it to
 * the proposed width and reads the height the text then needs. Line limit and ellipsis follow the
 * same record that label_text.cpp applies to the widget, so a change to those rules has to be made
 * in both places.
 */
#include "label_measure.hpp"

#include "label_text.hpp"

#include "../lib/pixel_sizes.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace kuv::gtk::text {
namespace {

// How a label breaks its text; a label never styled here wraps, without a
// limit or added spacing.
struct LineSettings {
    std::uint32_t line_limit = 0;  // 0: none
    Truncation truncation = Truncation::End;
    bool wrap = true;
    double extra_width = 0;  // letter spacing, in points
};

LineSettings line_settings(const std::optional<LabelRecord>& record) {
    if (!record) return {};
    const double spacing = record->layout.letter_spacing;
    // Spacing is a share of the font size, rounded here to 1/1024 point: 0.05 at 13 points is
    // 0.65, kept as 666/1024. NaN or infinite spacing counts as none.
    const double extra = std::isfinite(spacing) ? std::round(spacing * font_point_size(record->font) * 1024) / 1024 : 0;
    return {record->layout.line_limit, record->layout.truncation, record->wrap, extra};
}

struct LayoutUnref {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using OwnedLayout = std::unique_ptr<PangoLayout, LayoutUnref>;

// The label's text as the label shows it: its recorded markup, else its
// text with its attributes.
OwnedLayout text_layout(GtkLabel* label, const std::optional<LabelRecord>& record) {
    OwnedLayout layout(pango_layout_new(gtk_widget_get_pango_context(GTK_WIDGET(label))));
    if (record && record->runs) {
        pango_layout_set_markup(layout.get(), text_markup(*record, screen_resolution()).c_str(), -1);
    } else {
        pango_layout_set_text(layout.get(), gtk_label_get_text(label), -1);
        if (PangoAttrList* attributes = gtk_label_get_attributes(label)) pango_layout_set_attributes(layout.get(), attributes);
    }
    return layout;
}

int pixel_width(PangoLayout* layout) {
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return width;
}

int pixel_height(PangoLayout* layout) {
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    return height;
}

// The bottom of the layout's line `count`, in whole pixels.
int bottom_of_line(PangoLayout* layout, int count) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // Steps count - 1 times from the first line and stops early at the last one, so a count beyond
    // the text gives the bottom of the text.
    for (int line = 1; line < count && pango_layout_iter_next_line(iter);) ++line;
    PangoRectangle logical{};
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    return static_cast<int>(std::ceil((logical.y + logical.height) / 1024.0));
}

} // namespace

std::optional<Size> measure_label(GtkWidget* widget, Proposal proposal) {
    if (!GTK_IS_LABEL(widget)) return std::nullopt;
    const std::optional<LabelRecord> record = label_record(widget);
    const LineSettings settings = line_settings(record);
    const OwnedLayout owned = text_layout(GTK_LABEL(widget), record);
    PangoLayout* layout = owned.get();
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    // The natural width has to be read before a width is set below, while lines end only where the
    // text itself breaks. Negative spacing takes nothing off.
    double available = pixel_width(layout) + std::ceil(std::max(settings.extra_width, 0.0));
    if (proposal.width && !std::isnan(*proposal.width)) available = std::min(available, *proposal.width);
    // Zero still means no limit here; a label that does not wrap counts as one line.
    const std::uint32_t lines = settings.wrap ? std::min<std::uint32_t>(settings.line_limit, INT_MAX) : 1;

    pango_layout_set_width(layout, detail::round_to_int(available * PANGO_SCALE));
    if (lines != 0) {
        pango_layout_set_ellipsize(layout, label_ellipsize_mode(settings.truncation));
        // Pango reads a negative height as a number of lines per paragraph, not for the whole
        // text.
        if (settings.wrap) pango_layout_set_height(layout, -static_cast<int>(lines));
    }
    int height = pixel_height(layout);
    // Three one-line paragraphs under a limit of 2 still make three lines, so the height is cut at
    // the bottom of the second.
    if (lines != 0 && settings.wrap && pango_layout_get_line_count(layout) > static_cast<int>(lines))
        height = bottom_of_line(layout, static_cast<int>(lines));
    return Size{std::ceil(available), static_cast<double>(height)};
}

} // namespace kuv::gtk::text
