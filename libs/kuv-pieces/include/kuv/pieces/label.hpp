// The label piece: a fixed or computed text, optionally with styled runs or
// inline markdown, a label-wide link, underline or strikethrough, a colour,
// a font with its scale, line limits and truncation, and handlers for links
// and selections. It mounts one "kuv.label" node; each computed property
// gets one effect that re-sends it only when it changed.
//
//   mount_piece(label(localized(LocalizedText("due_on"))).font(TextFont::named(8)).dim() | padding(8.0), parent);
//
// Links: a link in the label's text opens only http, https and mailto
// targets (shown text may come from anywhere); the label's own link may
// also be an in-app route ("#inbox").
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/spec/label_props.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// The selected text with its byte offsets; empty with 0, 0 when the range
// is reversed or not on character boundaries. A handler that wants the text
// only ignores the offsets.
using SelectionCallback = std::function<void(const std::string& text, std::uint64_t start, std::uint64_t end)>;


struct LabelSettings {
    Text text = std::string();
    std::vector<TextRun> runs;
    bool markdown = false;
    LabelFont font;  // its scale is computed from `scale`
    Reactive<double> scale = 1.0;
    std::optional<double> max_system_scale;
    std::optional<Reactive<Color>> color;
    std::optional<LabelLine> underline;
    std::optional<LabelLine> strikethrough;
    std::optional<std::string> link;  // "#route" or a URL
    std::optional<OpenLink> open_link;
    std::shared_ptr<const SelectionCallback> on_select;
    Reactive<std::uint32_t> line_limit = 0U;
    Reactive<Truncation> truncation = Truncation::End;
    Reactive<double> letter_spacing = 0.0;
    Reactive<double> line_height = 0.0;
    bool wrap = false;
    bool dim = false;
    TextAlignment alignment = TextAlignment::Leading;

    NodeId mount(NodeId parent) &&;
};

class Label : public SettablePiece<Label, LabelSettings> {
public:
    explicit Label(Text text) { props.text = std::move(text); }

    Label runs(std::vector<TextRun> runs) && { return set(props.runs, std::move(runs)); }
    Label markdown() && { return set(props.markdown, true); }
    Label font(TextFont face) && { return set(props.font.face, std::move(face)); }
    Label weight(FontWeight weight) && { return set(props.font.weight, static_cast<std::uint8_t>(weight)); }
    Label italic() && { return set(props.font.italic, true); }
    Label monospace() && { return set(props.font.monospace, true); }
    Label tabular_figures() && { return set(props.font.tabular_figures, true); }
    Label scale(Reactive<double> factor) && { return set(props.scale, std::move(factor)); }
    Label max_system_scale(double limit) && { return set(props.max_system_scale, limit); }
    Label color(Reactive<Color> color) && { return set(props.color, std::move(color)); }
    Label underline(LabelLine line = {}) && { return set(props.underline, line); }
    Label strikethrough(LabelLine line = {}) && { return set(props.strikethrough, line); }
    Label link(std::string target) && { return set(props.link, std::move(target)); }
    Label on_link(OpenLink handler) && { return set(props.open_link, std::move(handler)); }
    Label on_select(SelectionCallback handler) && {
        return set(props.on_select, std::make_shared<const SelectionCallback>(std::move(handler)));
    }
    Label line_limit(Reactive<std::uint32_t> lines) && { return set(props.line_limit, std::move(lines)); }
    Label truncation(Reactive<Truncation> mode) && { return set(props.truncation, std::move(mode)); }
    Label letter_spacing(Reactive<double> spacing) && { return set(props.letter_spacing, std::move(spacing)); }
    Label line_height(Reactive<double> height) && { return set(props.line_height, std::move(height)); }
    Label wrap() && { return set(props.wrap, true); }
    Label dim() && { return set(props.dim, true); }
    Label alignment(TextAlignment alignment) && { return set(props.alignment, alignment); }
};

inline Label label(Text text) { return Label(std::move(text)); }

// The selection a label reports, clamped to its text (see `SelectionCallback`).
struct LabelSelection {
    std::string text;
    std::uint64_t start = 0, end = 0;
    friend bool operator==(const LabelSelection&, const LabelSelection&) = default;
};
LabelSelection label_selection(const std::string& text, std::uint64_t start, std::uint64_t end);

// A label's scale: a factor that is not a positive finite number counts as
// 1; under a maximum system scale m smaller than the system's text scale s
// it is multiplied by m / s (`system_scale` is read tracked).
double label_scale(double factor, std::optional<double> max_system_scale, double system_scale);

} // namespace kuv
