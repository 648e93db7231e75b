// Styled label text: a label node's font, spacing, line limits, truncation,
// colour and attributed runs, turned into what GtkLabel understands (a Pango
// attribute list for plain text, Pango markup for text with runs). Each
// label keeps its record so a later update of one group, a theme refresh or
// a resolution change styles it again from the whole description.
#pragma once

#include "label_record.hpp"

#include <kuv/spec/label_props.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/spec/text_run.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::text {

// The resolution text is drawn at when the desktop scales it by nothing.
inline constexpr double standard_resolution = 96;
// Points per inch of the desktop: "gtk-xft-dpi" / 1024 when positive, else
// the standard resolution.
double screen_resolution();

// max(base size × scale, 1), the base size by the text style's kind.
double font_point_size(const LabelFont& font);
double font_pixel_size(const LabelFont& font, double resolution);
// The Pango weight of the label font's step, or of its style's default.
int font_pango_weight(const LabelFont& font);
// "tnum 1, smcp 1, onum 1" for the flags set; empty for none.
std::string font_feature_text(const LabelFont& font);

// How a line too long for its label is cut.
PangoEllipsizeMode label_ellipsize_mode(Truncation truncation);

// The attribute list of a plain text (caller owns it).
PangoAttrList* text_attribute_list(const LabelRecord& record, double resolution);
// The markup of a text with runs: one span carrying the label's style
// around the runs' markup. Outside text, the family among it, is escaped.
std::string text_markup(const LabelRecord& record, double resolution);

// Shows the record: attributes or markup, then wrapping, line limit,
// ellipsizing and overflow.
void text_attributes(GtkLabel* label, const LabelRecord& record);

// Sets up a new label widget from its node's props: the record, the dim
// style, alignment, selectability and the delivery of activated links to
// the node.
void show_label_props(GtkWidget* label, const LabelProps& props, std::uint64_t node_key);
// One update of a label: its text (with or without runs), font, spacing
// group or colour; the other groups keep their recorded values.
void apply_label_update(GtkWidget* label, const LabelUpdate& update);
void set_label_text(GtkWidget* label, std::string text, std::optional<std::vector<TextRun>> runs);

// The label's record, or none for a label never styled here.
std::optional<LabelRecord> label_record(GtkWidget* label);

// Styles every recorded label again (the resolution changed).
void refresh_label_metrics();

// A font for text drawn directly: the request's family (else the family of
// "gtk-font-name"), its weight stepped as labels step theirs, italic, and
// an absolute size in pixels. The caller frees it.
PangoFontDescription* font_description_for(const FontSpec& request, double pixel_size);

} // namespace kuv::gtk::text
