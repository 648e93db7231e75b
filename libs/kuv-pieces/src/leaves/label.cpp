/*
 * Mounts a text label and keeps its text, scale, layout and colour up to date. Mounting reads the
 * values untracked, renders the text through a LabelStyle and creates the node; effects then send
 * later changes. The style object is shared by the text binding, the scale effect and the
 * selection handler, so each works from the text rendered last. Where text links are not native, a
 * linked label is instead mounted without its link and wrapped in a tappable one. The scale and
 * selection calculations are free functions that touch no node.
 */
#include <kuv/pieces/label.hpp>

#include <kuv/ambient/appearance.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/spec/markdown.hpp>

#include <algorithm>
#include <cmath>

#include "label_style.hpp"

namespace kuv {

namespace {

// True for a byte inside a UTF-8 character: in "é" (C3 A9) the byte at 1 gives true, the one at 0
// false. The caller must keep `at` below the text's length.
bool is_continuation(const std::string& text, std::uint64_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

struct LayoutSources {
    Reactive<double> letter_spacing;
    Reactive<double> line_height;
    Reactive<std::uint32_t> line_limit;
    Reactive<Truncation> truncation;

    bool any_reactive() const {
        return letter_spacing.is_reactive() || line_height.is_reactive() || line_limit.is_reactive() ||
               truncation.is_reactive();
    }
    // One reader serves both the mount and the effect, so the two cannot differ in which values
    // they take; `tracked` decides whether the caller subscribes.
    LabelLayout read(bool tracked) const {
        const auto value = [tracked](const auto& source) { return tracked ? source.get() : source.get_untracked(); };
        return {value(letter_spacing), value(line_height), value(line_limit), value(truncation)};
    }
};

double scale_of(const Reactive<double>& factor, std::optional<double> max_system_scale, bool tracked) {
    // Without a limit the system scale is not read at all, so an effect calling this does not
    // depend on it.
    const double system = max_system_scale ? (tracked ? text_scale() : untracked([] { return text_scale(); })) : 1.0;
    return label_scale(tracked ? factor.get() : factor.get_untracked(), max_system_scale, system);
}

void send_label(NodeId node, LabelUpdate update, Relayout relayout) {
    tree::send(node, std::move(update), relayout);
}

// A toolkit that cannot link text natively: the label links as a whole by a
// tap, drawn in the accent text colour unless it has a colour of its own.
NodeId mount_tap_linked(LabelSettings settings, NodeId parent) {
    // The link is taken out of the settings before they are mounted again; with it still there,
    // LabelSettings::mount would come back to this function without end.
    std::string target = *std::exchange(settings.link, std::nullopt);
    if (!settings.color) settings.color = Reactive<Color>(Color::role(PaletteRole::AccentText));
    auto handler = std::move(settings.open_link);
    // The inner label now has neither link nor handler, since the wrapper carries both.
    const NodeId node =
        mount_piece(Piece<LabelSettings>(std::move(settings)).wrap(kuv::link(std::move(target), std::move(handler))), parent);
    Accessibility activatable;
    activatable.role = Accessibility::role_button;
    tree::set_accessibility(node, activatable);
    return node;
}

void attach_link_handler(NodeId node, const LabelSettings& settings) {
    // Markdown counts as having links because its text, now or after a change, may contain some.
    const bool has_links = settings.open_link || settings.link || settings.markdown ||
                           std::ranges::any_of(settings.runs, [](const TextRun& run) { return run.link.has_value(); });
    if (!has_links) return;
    attach_node_handler(node, [own = settings.link, open = settings.open_link](const Event& event) {
        if (const auto* activated = event.get<ev::LinkActivated>()) {
            // The label's own target reaches its runs too; any other link
            // comes from the text it shows.
            const LinkOrigin origin = activated->target == own ? LinkOrigin::Program : LinkOrigin::RenderedText;
            open_link(activated->target, origin, open);
        } else if (event.get<ev::Tap>() && own) {
            open_link(*own, LinkOrigin::Program, open);
        }
    });
}

void attach_selection_handler(NodeId node, std::shared_ptr<LabelStyle> style,
                              std::shared_ptr<const SelectionCallback> on_select) {
    with_tree([&](NodeTree& tree) { tree.set_selectable(node, true); });
    attach_node_handler(node, [style = std::move(style), on_select = std::move(on_select)](const Event& event) {
        const auto* selection = event.get<ev::TextSelectionChanged>();
        if (!selection) return;
        // The offsets refer to the text on screen, so they are applied to the display text, not to
        // the markdown source. The shared style gives the current text even after changes.
        const LabelSelection chosen = label_selection(style->display_text(), selection->start, selection->end);
        (*on_select)(chosen.text, chosen.start, chosen.end);
    });
}

// A changed text goes through the runs again without the label's own runs,
// which belonged to the text it was given at mount.
LabelUpdate text_update(LabelStyle& style, const std::string& text) {
    StyledText shown = style.render(text, {});
    // A label without label-wide styling or markdown sends its text alone, with no runs.
    if (!style.is_styled()) return label_update::Text{std::move(shown.text)};
    return label_update::Styled{std::move(shown.text), std::move(shown.runs)};
}

} // namespace

double label_scale(double factor, std::optional<double> max_system_scale, double system_scale) {
    // A factor that is zero, negative, infinite or NaN counts as 1.
    double scale = std::isfinite(factor) && factor > 0 ? factor : 1.0;
    // Lowers the factor so that factor times system scale stays at the limit: factor 1, limit 1.5
    // and system scale 2 give 0.75, and 0.75 times 2 is 1.5. A system scale at or below the limit
    // changes nothing.
    if (max_system_scale && *max_system_scale < system_scale) scale *= *max_system_scale / system_scale;
    return scale;
}

LabelSelection label_selection(const std::string& text, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t length = text.size();
    // Offsets past the end are pulled back to it: in a text of 5 bytes, 1 to 9 becomes 1 to 5.
    const std::uint64_t s = std::min(start, length);
    const std::uint64_t e = std::min(end, length);
    // A reversed range, one of no length, or one with an end inside a character gives an empty
    // selection. In "aé" (3 bytes), a start of 2 lies inside the "é". The length comparisons come
    // before the byte tests, so no byte past the end is examined.
    const bool empty = end < s || (start < length && start != 0 && is_continuation(text, s)) ||
                       (end < length && is_continuation(text, e)) || e == s;
    if (empty) return {};
    return {text.substr(s, e - s), s, e};
}

NodeId LabelSettings::mount(NodeId parent) && {
    if (link && tree::capability(Cap::TextLinks) != SupportLevel::Native) {
        return mount_tap_linked(std::move(*this), parent);
    }
    LabelFont mounted_font = font;
    // Set before the style is built, because the style keeps this font for later renders.
    mounted_font.scale = scale_of(scale, max_system_scale, false);
    const std::optional<Color> mounted_color =
        color ? std::optional<Color>(color->get_untracked()) : std::nullopt;
    auto style = std::make_shared<LabelStyle>(
        LabelStyle::Look{mounted_font, link, mounted_color, underline, strikethrough, markdown});
    // The runs are copied, not moved: the link handler below still searches them.
    StyledText shown = style->render(text.get_untracked(), runs);
    const LayoutSources layout_sources{letter_spacing, line_height, line_limit, truncation};
    const LabelLayout mounted_layout = layout_sources.read(false);

    const NodeId node = create_child(
        parent, "kuv.label",
        AnyValue::make<LabelProps>(LabelProps{mounted_font, std::move(shown.text), std::move(shown.runs),
                                              mounted_color, mounted_layout, dim, wrap, on_select != nullptr,
                                              alignment}));
    attach_link_handler(node, *this);
    if (on_select) attach_selection_handler(node, style, on_select);
    bind_text(
        std::move(text), node,
        [style](const std::string& value) -> BuiltinUpdate { return text_update(*style, value); }, Relayout::Yes);
    // A limit alone is reason enough for the effect, since the result then follows the system
    // scale even when the factor is fixed.
    if (max_system_scale || scale.is_reactive()) {
        property_effect<double>(
            [factor = scale, limit = max_system_scale] { return scale_of(factor, limit, true); }, mounted_font.scale,
            [node, style](const double& value) {
                send_label(node, label_update::Font{style->rescale(value)}, Relayout::Yes);
                // Rendered from the source text, because the display text has already lost its
                // markdown marks.
                if (style->is_styled()) send_label(node, text_update(*style, style->source_text()), Relayout::Yes);
            });
    }
    if (layout_sources.any_reactive()) {
        // One effect reads all four layout values, so a change to one sends the full set.
        property_effect<LabelLayout>([layout_sources] { return layout_sources.read(true); }, mounted_layout,
                                     [node](const LabelLayout& value) {
                                         send_label(node, label_update::Layout{value}, Relayout::Yes);
                                     });
    }
    if (color && color->is_reactive()) {
        property_effect<Color>([source = *color] { return source.get(); }, std::nullopt,
                               [node](const Color& value) { send_label(node, label_update::Foreground{value}, Relayout::No); });
    }
    return node;
}

} // namespace kuv
