/*
 * Keeps a record of each label's text and style in the shared toolkit state and styles the
 * GtkLabel from it. A change first goes into the record, and the label is then styled from a copy
 * of the whole record, so updating one group keeps the others. Plain text gets a Pango attribute
 * list, while text with runs is written out as markup, and both use the same size, spacing and
 * weight helpers. Line limits and ellipsis are applied last in either case.
 */
#include "label_text.hpp"

#include "label_selection.hpp"

#include "../lib/pixel_sizes.hpp"
#include "../lib/store_widgets.hpp"
#include "../lib/toolkit_state.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kuv::gtk::text {
namespace {

// An index into the weights below, giving 400, whereas the next constant is a text style code and
// not a weight index.
constexpr std::uint8_t label_regular_step = 3;
constexpr std::uint8_t label_semibold_kind = 4;

// Pango weight by weight index; index 0 is the lighter of the first two.
constexpr std::array<int, 9> label_pango_weights{200, 100, 300, 400, 500, 600, 700, 900, 1000};

// Base point size of the named text styles 0 to 10.
constexpr std::array<double, 11> label_style_points{26, 22, 17, 15, 13, 11, 13, 12, 10, 10, 10};

std::optional<int> label_letter_spacing_units(const LabelRecord& record, double pixel_size) {
    const double spacing = record.layout.letter_spacing;
    if (spacing == 0 || !std::isfinite(spacing)) return std::nullopt;
    const int units = detail::round_to_int(spacing * pixel_size * 1024);
    return units != 0 ? std::optional<int>(units) : std::nullopt;
}

std::optional<int> label_line_height_units(const LabelRecord& record, double pixel_size) {
    const double height = record.layout.line_height;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // heights.
    if (!(height > 0) || !std::isfinite(height)) return std::nullopt;
    // A factor of 1.2 on 17.33 pixels gives 21299 units; the floor of 1024 keeps a line at least
    // one pixel high.
    return std::max(detail::round_to_int(height * pixel_size * 1024), 1024);
}

int label_size_units(const LabelFont& font) { return detail::clamp_to_int(font_point_size(font) * 1024); }

std::optional<std::string> label_family_of(const LabelFont& font) {
    // Monospace wins over an explicit family. With neither, no family is set and the label keeps
    // the one it inherits.
    if (font.monospace) return std::string("monospace");
    if (font.face.code == TextFont::explicit_family) return font.face.family;
    return std::nullopt;
}

// Maps 0 to 1 onto 0 to scale, with NaN as 0: 0.5 becomes 128 on a scale of 255. The clamp keeps
// the result within 16 bits for the two scales used here, 255 and 65535.
std::uint16_t label_colour_channel(double value, double scale) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0) * scale));
}

// The list takes ownership of the attribute, so callers must not free it or insert it twice.
void add_label_attribute(PangoAttrList* list, PangoAttribute* attribute) { pango_attr_list_insert(list, attribute); }

// The value is written as it stands, so a caller has to escape text that may hold quotes or markup
// characters, as is done for the family.
void append_span_attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void apply_label_line_settings(GtkLabel* label, const LabelRecord& record) {
    const std::uint32_t limit = record.layout.line_limit;
    const bool limited_wrap = limit != 0 && record.wrap;
    gtk_label_set_wrap(label, record.wrap);
    // The line count applies only to wrapping text, and -1 means no limit. The limit is capped
    // because GTK takes a signed int.
    gtk_label_set_lines(label, limited_wrap ? static_cast<int>(std::min<std::uint32_t>(limit, 2147483647U)) : -1);
    // Text that wraps without a limit must not be ellipsized, or it would be cut instead of
    // growing downwards. A label that does not wrap is always given the recorded truncation, even
    // with a limit of 0.
    gtk_label_set_ellipsize(label, limit != 0 || !record.wrap ? label_ellipsize_mode(record.layout.truncation)
                                                              : PANGO_ELLIPSIZE_NONE);
    gtk_widget_set_overflow(GTK_WIDGET(label), limited_wrap ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
}

// Changes the label's record (a default one when it has none); the
// changed record comes back as a copy.
template <class Change>
LabelRecord change_label_record(GtkWidget* label, Change&& change) {
    return change_entry(detail::toolkit_state().labels, label, [&](LabelRecord& record) {
        change(record);
        return record;
    });
}

void restyle_label(GtkWidget* label) {
    // The empty change is only a way to get the copy; a label without a record gains a default
    // one.
    const LabelRecord copy = change_label_record(label, [](LabelRecord&) {});
    text_attributes(GTK_LABEL(label), copy);
}

float label_alignment_x(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Centre: return 0.5F;
    case TextAlignment::Trailing: return 1.0F;
    case TextAlignment::Leading:
    case TextAlignment::Justified: return 0.0F;
    }
    return 0.0F;
}

} // namespace

double screen_resolution() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return standard_resolution;
    int dpi = 0;
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    // The setting holds 1024ths of a dpi, so 122880 gives 120. An unset value of -1 falls back to
    // the standard.
    return dpi > 0 ? dpi / 1024.0 : standard_resolution;
}

PangoEllipsizeMode label_ellipsize_mode(Truncation truncation) {
    switch (truncation) {
    case Truncation::End: return PANGO_ELLIPSIZE_END;
    case Truncation::Start: return PANGO_ELLIPSIZE_START;
    case Truncation::Middle: return PANGO_ELLIPSIZE_MIDDLE;
    case Truncation::None: return PANGO_ELLIPSIZE_NONE;
    }
    return PANGO_ELLIPSIZE_END;
}

double font_point_size(const LabelFont& font) {
    // The style code indexes the table unchecked, so named styles must stay within 0 to 10. Adding
    // a style means adding its size.
    const double base = font.face.is_named_style() ? label_style_points[font.face.code] : font.face.points;
    const double points = base * font.scale;
    // NaN is tested first because std::max(NaN, 1.0) would return NaN. Style 6 at scale 0.05 comes
    // to 0.65 points and is raised to 1.
    return std::isnan(points) ? 1 : std::max(points, 1.0);
}

// A point is 1/72 inch, so 13 points at 96 dpi make 17.33 pixels.
double font_pixel_size(const LabelFont& font, double resolution) { return font_point_size(font) * resolution / 72; }

int font_pango_weight(const LabelFont& font) {
    // Steps above the maximum mean that the font names no weight of its own. Style 4 then gets 600
    // and the others 400. The maximum must not pass 8, the last index of the table.
    if (font.weight <= weight_step_max) return label_pango_weights[font.weight];
    return label_pango_weights[font.face.code == label_semibold_kind ? 5 : label_regular_step];
}

std::string font_feature_text(const LabelFont& font) {
    std::string features;
    for (const std::string_view tag : font_feature_tags(font)) {
        if (!features.empty()) features += ", ";
        features += tag;
        features += " 1";
    }
    return features;
}

PangoAttrList* text_attribute_list(const LabelRecord& record, double resolution) {
    const LabelFont& font = record.font;
    const double pixel_size = font_pixel_size(font, resolution);
    // New attributes span the whole text by default, so no ranges are set on them.
    PangoAttrList* list = pango_attr_list_new();
    if (const auto family = label_family_of(font)) add_label_attribute(list, pango_attr_family_new(family->c_str()));
    add_label_attribute(list, pango_attr_size_new(label_size_units(font)));
    add_label_attribute(list, pango_attr_weight_new(static_cast<PangoWeight>(font_pango_weight(font))));
    if (font.italic) add_label_attribute(list, pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (const std::string features = font_feature_text(font); !features.empty())
        add_label_attribute(list, pango_attr_font_features_new(features.c_str()));
    if (const auto spacing = label_letter_spacing_units(record, pixel_size))
        add_label_attribute(list, pango_attr_letter_spacing_new(*spacing));
    if (const auto height = label_line_height_units(record, pixel_size))
        add_label_attribute(list, pango_attr_line_height_new_absolute(*height));
    if (record.color) {
        const Rgba rgba = record.color->resolve();
        add_label_attribute(list, pango_attr_foreground_new(label_colour_channel(rgba.red, 65535), label_colour_channel(rgba.green, 65535),
                                                      label_colour_channel(rgba.blue, 65535)));
        if (rgba.alpha < 1) {
            const long alpha = std::lround(std::max(rgba.alpha, 0.0) * 65535);
            // Pango treats an alpha of 0 as none set, which would draw the text opaque, so a fully
            // transparent colour is sent as 1.
            add_label_attribute(list, pango_attr_foreground_alpha_new(static_cast<guint16>(std::max(alpha, 1L))));
        }
    }
    return list;
}

// Mirrors the attribute list above as span attributes, so a style added to one has to be added to
// the other.
std::string text_markup(const LabelRecord& record, double resolution) {
    const LabelFont& font = record.font;
    const double pixel_size = font_pixel_size(font, resolution);
    std::string out = "<span";
    if (const auto family = label_family_of(font)) {
        std::string escaped;
        escape_markup(escaped, *family);
        append_span_attribute(out, "font_family", escaped);
    }
    append_span_attribute(out, "size", std::to_string(label_size_units(font)));
    append_span_attribute(out, "weight", std::to_string(font_pango_weight(font)));
    if (font.italic) append_span_attribute(out, "style", "italic");
    if (const std::string features = font_feature_text(font); !features.empty())
        append_span_attribute(out, "font_features", features);
    if (const auto spacing = label_letter_spacing_units(record, pixel_size))
        append_span_attribute(out, "letter_spacing", std::to_string(*spacing));
    if (const auto height = label_line_height_units(record, pixel_size))
        append_span_attribute(out, "line_height", std::to_string(*height));
    if (record.color) {
        const Rgba rgba = record.color->resolve();
        std::array<char, 16> hex{}; // room for any uint16_t, though a channel here is at most ff
        std::snprintf(hex.data(), hex.size(), "#%02x%02x%02x", label_colour_channel(rgba.red, 255),
                      label_colour_channel(rgba.green, 255), label_colour_channel(rgba.blue, 255));
        append_span_attribute(out, "foreground", hex.data());
        if (rgba.alpha < 1) {
            const double alpha = std::clamp(std::isnan(rgba.alpha) ? 0.0 : rgba.alpha, 0.0, 1.0);
            append_span_attribute(out, "alpha", std::to_string(static_cast<int>(std::trunc(alpha * 65535))));
        }
    }
    out += '>';
    const std::vector<TextRun> none;
    // The runs are given the label's own point size, already scaled and at least 1, the same size
    // the outer span carries.
    out += TextRuns::to_markup(record.text, record.runs ? *record.runs : none, font_point_size(font));
    out += "</span>";
    return out;
}

void text_attributes(GtkLabel* label, const LabelRecord& record) {
    const double resolution = screen_resolution();
    if (record.runs) {
        // Attributes left from an earlier plain text would still apply on top of the markup, so
        // they are cleared first. Setting the markup also replaces the text.
        gtk_label_set_attributes(label, nullptr);
        gtk_label_set_markup(label, text_markup(record, resolution).c_str());
    } else {
        PangoAttrList* list = text_attribute_list(record, resolution);
        // The label keeps its own reference to the list, so ours is dropped right after. This
        // branch sets style only; the text itself is set in set_label_text.
        gtk_label_set_attributes(label, list);
        pango_attr_list_unref(list);
    }
    apply_label_line_settings(label, record);
}

// Meant to run once per widget: a second call would connect the link handler again and deliver
// each activation twice. The record is filled first because set_label_text, called last, does the
// styling from it.
void show_label_props(GtkWidget* label, const LabelProps& props, std::uint64_t node_key) {
    change_label_record(label, [&](LabelRecord& record) {
        record.font = props.font;
        record.layout = props.layout;
        record.color = props.color;
        record.wrap = props.wrap;
    });
    if (props.dim) gtk_widget_add_css_class(label, "dim-label");
    gtk_label_set_xalign(GTK_LABEL(label), label_alignment_x(props.alignment));
    // Leading alignment sets no justification, which relies on a new label's default of left.
    if (props.alignment == TextAlignment::Justified) gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_FILL);
    else if (props.alignment == TextAlignment::Centre) gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    else if (props.alignment == TextAlignment::Trailing) gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
    gtk_label_set_selectable(GTK_LABEL(label), props.selectable);
    if (props.selectable) track_label_selection(label, node_key);
    // The framework decides what an activated link opens.
    connect<gboolean(GtkLabel*, const char*)>(label, "activate-link", TRUE,
                                              [node_key](GtkLabel*, const char* target) -> gboolean {
                                                  deliver_event(node_key, ev::LinkActivated{target ? target : ""});
                                                  // TRUE marks the signal as handled, so GTK does not
                                                  // open the link itself.
                                                  return TRUE;
                                              });
    // An empty run list is recorded as none, which sends the text down the plain path instead of
    // through markup.
    const bool styled = !props.runs.empty();
    set_label_text(label, props.text, styled ? std::optional<std::vector<TextRun>>(props.runs) : std::nullopt);
}

void set_label_text(GtkWidget* label, std::string text, std::optional<std::vector<TextRun>> runs) {
    // Text and runs are moved into the record, so the code below reads them from the copy and not
    // from the parameters.
    const LabelRecord copy = change_label_record(label, [&](LabelRecord& record) {
        record.text = std::move(text);
        record.runs = std::move(runs);
    });
    if (!copy.runs) {
        // A label that showed markup holds the markup's attributes too: set
        // the text even when it reads the same.
        const bool was_markup = gtk_label_get_use_markup(GTK_LABEL(label));
        const std::string shown = shown_label_text(label, copy.text);
        // Setting the text also turns markup off. It is skipped when nothing differs, so that a
        // repeated update does not disturb the label, its selection included.
        if (was_markup || shown != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), shown.c_str());
        name_shown_text(label, shown);
        text_attributes(GTK_LABEL(label), copy);
        return;
    }
    text_attributes(GTK_LABEL(label), copy);
    // Links need pointer input, so the label is made a target even if that was turned off before.
    // Nothing here turns it off again when the links go.
    if (std::ranges::any_of(*copy.runs, [](const TextRun& run) { return run.link.has_value(); }))
        gtk_widget_set_can_target(label, TRUE);
}

void apply_label_update(GtkWidget* label, const LabelUpdate& update) {
    // An update sent to another kind of widget is dropped before it can create a record.
    if (!GTK_IS_LABEL(label)) return;
    // Text updates replace the runs as well, so a plain text removes earlier ones. Colour, font
    // and layout updates store their group first and then restyle from the full record.
    std::visit(Overloaded{
                   [&](const label_update::Text& plain) { set_label_text(label, plain.text, std::nullopt); },
                   [&](const label_update::Styled& styled) { set_label_text(label, styled.text, styled.runs); },
                   [&](const label_update::Foreground& colour) {
                       change_label_record(label, [&](LabelRecord& record) { record.color = colour.color; });
                       restyle_label(label);
                   },
                   [&](const label_update::Font& font) {
                       change_label_record(label, [&](LabelRecord& record) { record.font = font.font; });
                       restyle_label(label);
                   },
                   [&](const label_update::Layout& layout) {
                       change_label_record(label, [&](LabelRecord& record) { record.layout = layout.layout; });
                       restyle_label(label);
                   },
               },
               update);
}

std::optional<LabelRecord> label_record(GtkWidget* label) {
    return detail::toolkit_state().labels.get(label);
}

void refresh_label_metrics() {
    // Records hold points and factors, but spacing and line height reach Pango in pixel units and
    // go stale when the resolution changes: the 887 units of 0.05 spacing at 13 points and 96 dpi
    // become 1109 at 120 dpi.
    for (GtkWidget* label : widgets_in(detail::toolkit_state().labels)) restyle_label(label);
}

PangoFontDescription* font_description_for(const FontSpec& request, double pixel_size) {
    PangoFontDescription* description = pango_font_description_new();
    if (request.family) {
        pango_font_description_set_family(description, request.family->c_str());
    } else if (GtkSettings* settings = gtk_settings_get_default()) {
        gchar* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (name) {
            PangoFontDescription* desktop = pango_font_description_from_string(name);
            // Only the family is taken from the desktop font, not its size or style. The
            // description copies the string, so the parsed font can be freed below. If no family
            // is found, it stays unset and Pango chooses.
            if (const char* family = pango_font_description_get_family(desktop))
                pango_font_description_set_family(description, family);
            pango_font_description_free(desktop);
            g_free(name);
        }
    }
    // A step beyond the table's range means regular weight; no text style is involved here.
    const int weight = request.weight_step <= weight_step_max ? label_pango_weights[request.weight_step] : 400;
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(description, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units and is not scaled by the resolution again: 16 pixels are
    // passed as 16384.
    pango_font_description_set_absolute_size(description, pixel_size * 1024);
    return description;
}

} // namespace kuv::gtk::text
