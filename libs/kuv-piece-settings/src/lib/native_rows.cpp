// Settings rows that the toolkit draws as its own preference rows, with the
// row's control laid out by the framework over the row's end.
#include "row_controls.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/piece-settings/slots.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <cmath>
#include <utility>

namespace kuv::settings {

namespace {

using namespace detail;

// Used as the gap after the title, as the space at the row's end, and as the total spare height,
// which centring splits into 6 above and 6 below the control.
constexpr double control_margin = 12;

// The control sits at the row's end, clear of the title, centred over the
// row's height; the row keeps room for it.
class RowLayout final : public LayoutDelegate {
public:
    // Without a control width the control takes its natural size; with one, that width is the
    // least it is offered and it may stretch into free space.
    RowLayout(std::optional<double> control_width, std::uint64_t row_id)
        : m_control_width(control_width), m_row_id(row_id) {}

    Size measure(Subview& subviews, Children children, Proposal proposal) const override {
        double control_width = 0;
        // A row without a control keeps this as its minimum height and otherwise follows the
        // toolkit row's own size.
        double least_height = control_margin;
        if (!children.empty()) {
            const Size control = subviews.measure(children.front(), control_proposal(subviews, proposal.width));
            control_width = control.width;
            least_height = control.height + control_margin;
        }
        if (!proposal.width) {
            const Size own = subviews.intrinsic_size({});
            // With no width proposed, a row 200 wide and a control 50 wide ask for 200 + 50 + 24 =
            // 274.
            return {own.width + control_width + 2 * control_margin, std::fmax(own.height, least_height)};
        }
        // The toolkit row is measured in the width the control leaves, so a wrapping title gets
        // its true height. At 400 with a control of 160 that is 228; the floor of 0 covers rows
        // narrower than their control.
        const Size own = subviews.intrinsic_size({std::fmax(*proposal.width - control_width - control_margin, 0.0), {}});
        return {*proposal.width, std::fmax(own.height, least_height)};
    }

    void place(Subview& subviews, Children children, Rect bounds) const override {
        if (children.empty()) return;
        // Measured again with the final width, since the bounds may differ from the width proposed
        // to measure.
        const Size control = subviews.measure(children.front(), control_proposal(subviews, bounds.width));
        // Tells the toolkit row how much of its end the control covers, so its title keeps clear.
        // The hook is optional, and the row is found by the id that mount also put in its props.
        if (const NativeParts* parts = native_parts(); parts && parts->reserve_row_suffix)
            parts->reserve_row_suffix(m_row_id, control.width + control_margin);
        // In bounds of 400 by 50, a control of 160 by 34 lands at x = 400 - 12 - 160 = 228 and y =
        // 8. The floors keep an oversized control from starting outside the row.
        subviews.place(children.front(), {std::fmax(bounds.width - control_margin - control.width, 0.0),
                                          std::fmax((bounds.height - control.height) * 0.5, 0.0), control.width,
                                          control.height});
    }

private:
    Proposal control_proposal(Subview& subviews, std::optional<double> row_width) const {
        if (!m_control_width) return {};
        if (!row_width) return {m_control_width, std::nullopt};
        const double title_width = subviews.intrinsic_size({}).width;
        // A stretching control gets what the title leaves: at 400 with a title of 150 it is
        // offered 226. At 300 only 126 would be left, so it is offered its least width, say 160,
        // instead.
        return {std::fmax(*row_width - title_width - 2 * control_margin, *m_control_width), std::nullopt};
    }

    std::optional<double> m_control_width;
    std::uint64_t m_row_id;
};

void send_row_update(NodeId node, RowUpdate update) {
    // Untracked, so that reads made while sending don't become dependencies of the effect that
    // sends the update.
    untracked([&] { tree::send_registered(node, std::move(update)); });
}

// Sends each later value of `read`, never the first.
template <class T>
void follow(NodeId node, std::function<T()> read, std::function<RowUpdate(const T&)> update) {
    detail::on_later_reads<T>(std::move(read),
                              [node, update = std::move(update)](const T& value) { send_row_update(node, update(value)); });
}

RowUpdate text_update(RowUpdateKind kind, const std::string& text) {
    RowUpdate update;
    update.kind = kind;
    update.text = text;
    return update;
}

SettingsRowPiece row_of(const SettingsRow& row, AnyPieceBox control) {
    SettingsRowPiece piece{row.enabled, std::nullopt, RowProps{}, row.title, row.subtitle, std::move(control), {}};
    // The props take the values of this moment, read untracked, while the piece keeps the Text and
    // condition themselves so mount can follow their changes.
    piece.props.title = row.title.get_untracked();
    piece.props.subtitle = row.subtitle ? row.subtitle->get_untracked() : std::string();
    // A row without an enabled condition is sensitive.
    piece.props.sensitive = row.enabled ? row.enabled->get_untracked() : true;
    return piece;
}

// A small dimmed row whose title is the settings row's subtitle.
SettingsRowPiece caption_row(const SettingsRow& row, AnyPieceBox control) {
    SettingsRowPiece piece = row_of(row, std::move(control));
    // The caller must have checked that there is a subtitle. The Text is replaced along with the
    // props, so mount follows the subtitle's changes and not those of the row's title.
    piece.title = *row.subtitle;
    // Cleared so that mount doesn't also send the same text as a subtitle update.
    piece.subtitle = std::nullopt;
    piece.props.title = row.subtitle->get_untracked();
    piece.props.subtitle.clear();
    piece.props.caption_only = true;
    return piece;
}

// A row that does something when activated, shown by the icon at its end.
AnyPieceBox pressable_row(const SettingsRow& row, const char* icon, std::function<void()> act) {
    SettingsRowPiece piece = row_of(row, nullptr);
    piece.props.icon = icon;
    piece.props.activatable = true;
    piece.on_activate = std::move(act);
    // There is no control to carry the id here, so it goes on the row itself.
    if (row.id) return erase(Piece<SettingsRowPiece>(std::move(piece)) | id(*row.id));
    return erase(Piece<SettingsRowPiece>(std::move(piece)));
}

AnyPieceBox with_control(const SettingsRow& row, AnyPieceBox control, std::optional<double> control_width = {}) {
    SettingsRowPiece piece = row_of(row, std::move(control));
    piece.control_width = control_width;
    return erase(Piece<SettingsRowPiece>(std::move(piece)));
}

// Captions and custom rows give nothing, which tells the caller that they have no native form.
std::optional<AnyPieceBox> kind_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row) {
    return std::visit(
        Overloaded{
            [&](const row_kind::Toggle& kind) -> std::optional<AnyPieceBox> {
                SettingsRowPiece piece = row_of(row, toggle_control(row, kind));
                piece.props.activatable = true;
                piece.on_activate = [value = kind.value, enabled = row.enabled] {
                    // Pressing the row flips the value just as the control would, so the condition
                    // is checked here too, at the moment of activation.
                    if (holds(enabled)) value.set(!value.get_untracked());
                };
                return erase(Piece<SettingsRowPiece>(std::move(piece)));
            },
            [&](const row_kind::Picker& kind) -> std::optional<AnyPieceBox> {
                return with_control(row, picker_control(row, kind));
            },
            [&](const row_kind::Slider& kind) -> std::optional<AnyPieceBox> {
                AnyPieceBox bar = with_row_id(row, slider(Binding<double>::of(kind.value), kind.min, kind.max, kind.step,
                                                          row_enabled(row)) |
                                                       fill(FillAxis::Horizontal) | min_width(140.0));
                if (kind.format) {
                    // The label reads the value with get inside its function, so the formatted
                    // text follows the slider.
                    auto shown = label([format = kind.format, value = kind.value] { return (*format)(value.get()); });
                    bar = erase(kuv::row(group(std::move(bar), std::move(shown)), 8.0) | fill(FillAxis::Horizontal));
                }
                return with_control(row, std::move(bar), 160.0);
            },
            [&](const row_kind::Stepper& kind) -> std::optional<AnyPieceBox> {
                return with_control(row, stepper_control(row, kind));
            },
            [&](const row_kind::TextField& kind) -> std::optional<AnyPieceBox> {
                return with_control(
                    row, with_row_id(row, text_field_control(row, kind) | fill(FillAxis::Horizontal) | min_width(160.0)),
                    160.0);
            },
            [&](const row_kind::Action& kind) -> std::optional<AnyPieceBox> {
                // The action's subtitle becomes the row's dimmed text and the action's control
                // stands at its end; without a subtitle it is an ordinary row with a control.
                if (row.subtitle) return erase(Piece<SettingsRowPiece>(caption_row(row, action_control(row, kind, true))));
                return with_control(row, action_control(row, kind, true));
            },
            [&](const row_kind::Link& kind) -> std::optional<AnyPieceBox> {
                // With a subtitle, the link becomes a label bearing the row's title at the end of
                // a caption row; without one, the whole row is pressed.
                if (row.subtitle) {
                    auto link_label = label(row.title).link(kind.url);
                    return erase(Piece<SettingsRowPiece>(caption_row(row, with_row_id(row, std::move(link_label)))));
                }
                return pressable_row(row, "adw-external-link-symbolic",
                                     [url = kind.url] { open_link(url, LinkOrigin::Program, std::nullopt); });
            },
            [&](const row_kind::Subpage& kind) -> std::optional<AnyPieceBox> {
                // The title is read on activation, so a page opens under the wording current at
                // that time. The captured registry is kept alive by the row.
                return pressable_row(row, "go-next-symbolic", [registry, title = row.title, content = kind.content] {
                    open_subpage(registry, title.get_untracked(), content);
                });
            },
            [&](const row_kind::Info& kind) -> std::optional<AnyPieceBox> {
                return with_control(row, info_value_label(row, kind));
            },
            [](const row_kind::Caption&) -> std::optional<AnyPieceBox> { return std::nullopt; },
            [](const row_kind::Custom&) -> std::optional<AnyPieceBox> { return std::nullopt; },
        },
        row.kind);
}

} // namespace

const NativeParts* native_parts() {
    // The first record found is used and later ones are ignored; null means that no toolkit parts
    // were contributed.
    for (const auto& contribution : NativeSettingsParts::contributions()) {
        for (const NativeParts& parts : contribution.records) return &parts;
    }
    return nullptr;
}

NodeId SettingsRowPiece::mount(NodeId parent) && {
    // The id must be set before the node is created, because the props and the layout each take a
    // copy, and reserve_row_suffix relies on the two matching.
    props.row_id = next_native_id();
    LayoutTraits traits;
    traits.fill_width = true;
    const NodeId node = create_child_with_state(parent, row_node_kind, AnyValue::make<RowProps>(props),
                                                std::make_shared<RowLayout>(control_width, props.row_id), traits);
    // Pressable rows have no control. The exchange leaves the member null, so the control is
    // mounted once and consumed by that.
    if (control) std::move(*std::exchange(control, nullptr)).mount(node);
    // The first text is already in the props the node was created with, so only a reactive title
    // needs following; a constant one sends no updates.
    if (title.is_reactive()) {
        follow<std::string>(node, [text = title] { return text.get(); },
                            [](const std::string& text) { return text_update(RowUpdateKind::Title, text); });
    }
    if (subtitle && subtitle->is_reactive()) {
        follow<std::string>(node, [text = *subtitle] { return text.get(); },
                            [](const std::string& text) { return text_update(RowUpdateKind::Subtitle, text); });
    }
    if (enabled) {
        follow<bool>(node, [condition = *enabled] { return condition.get(); }, [](const bool& on) {
            RowUpdate update;
            update.kind = RowUpdateKind::Sensitive;
            update.sensitive = on;
            return update;
        });
    }
    if (on_activate) {
        // The handler sees other events of the node as well, so it acts only on the custom event
        // with the activation name.
        attach_node_handler(node, [act = std::move(on_activate)](const Event& event) {
            const auto* custom = event.get<ev::Custom>();
            if (custom && custom->name == row_activate_event) act();
        });
    }
    return node;
}

std::optional<AnyPieceBox> native_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row) {
    // Returning nothing leaves the row to be drawn some other way. That happens for a row with an
    // icon, without contributed parts, or on a toolkit other than GTK.
    if (row.icon || !native_parts() || toolkit_name() != "gtk") return std::nullopt;
    return kind_row(registry, row);
}

} // namespace kuv::settings
