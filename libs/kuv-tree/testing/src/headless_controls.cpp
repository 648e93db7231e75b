// The controls' readouts: what a desktop renderer's switch, scale and entry
// would show for the props and updates the headless tree was sent.
#include <kuv/spec/piece_kind.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <cmath>

namespace kuv::testing {
namespace {

// Props that are absent or of another type give a default-built Props, so the control still gets a
// readout.
template <class Props>
Props given_or_default(const AnyValue& props) {
    const auto* given = props.get<Props>();
    return given ? *given : Props{};
}

void show_toggle_update(NativeReadout& shown, const ToggleUpdate& update) {
    if (const auto* checked = std::get_if<toggle_update::Checked>(&update)) shown.checked = checked->on;
    else shown.enabled = std::get<toggle_update::Enabled>(update).enabled;
}

void show_slider_update(NativeReadout& shown, const SliderShape& range, const SliderUpdate& update) {
    if (const auto* position = std::get_if<slider_update::Position>(&update)) {
        // The move starts from the number shown, or from the range's minimum if there is none.
        // When slider_move yields no value, the shown number stays as it was.
        if (const auto moved = slider_move(range, shown.number.value_or(range.min), position->value))
            shown.number = *moved;
    } else {
        // A slider whose range is not usable stays disabled even when the update enables it.
        shown.enabled = range.usable && std::get<slider_update::Enabled>(update).enabled;
    }
}

void show_text_field_update(NativeReadout& shown, const TextFieldUpdate& update) {
    if (const auto* contents = std::get_if<text_field_update::Contents>(&update)) shown.text = contents->text;
    else if (const auto* enabled = std::get_if<text_field_update::Enabled>(&update)) shown.enabled = enabled->enabled;
}

} // namespace

// Builds the readout afresh and replaces the old one whole, so earlier updates and the secure flag
// do not carry over. Nodes that are not native, or of another kind, return early with their
// readout untouched. The other show methods do nothing until a readout exists.
void HeadlessTree::show_props(Node& node) {
    if (!node.native) return;
    NativeReadout shown;
    switch (PieceKind::from_kind(node.kind)) {
    case PieceKind::toggle: {
        const auto props = given_or_default<ToggleProps>(node.props);
        shown.checked = props.value;
        shown.enabled = props.enabled;
        break;
    }
    case PieceKind::slider:
        // The shape is kept on the node because later updates and input values need its range.
        node.slider = slider_shape(given_or_default<SliderProps>(node.props));
        shown.number = node.slider->value;
        shown.enabled = node.slider->enabled;
        break;
    case PieceKind::text_field: {
        const auto props = given_or_default<TextFieldProps>(node.props);
        shown.text = props.text;
        shown.enabled = props.enabled;
        break;
    }
    default: return;
    }
    node.shown = std::move(shown);
}

// An update counts only if its type fits the node's control; a mismatch, such as a ToggleUpdate
// sent to a text field, changes nothing.
void HeadlessTree::show_update(Node& node, const AnyValue& update) {
    if (!node.shown) return;
    const std::uint8_t kind = PieceKind::from_kind(node.kind);
    if (const auto* toggle = update.get<ToggleUpdate>(); toggle && kind == PieceKind::toggle)
        show_toggle_update(*node.shown, *toggle);
    else if (const auto* slider = update.get<SliderUpdate>(); slider && node.slider)
        show_slider_update(*node.shown, *node.slider, *slider);
    else if (const auto* field = update.get<TextFieldUpdate>(); field && kind == PieceKind::text_field)
        show_text_field_update(*node.shown, *field);
}

void HeadlessTree::show_traits(Node& node, const AnyValue& traits) {
    const auto* given = traits.get<TextInputTraits>();
    if (node.shown && given && PieceKind::from_kind(node.kind) == PieceKind::text_field)
        node.shown->secure = given->secure;
}

// As the renderer sets a control's value: a switch is on for any value but
// 0, a scale is held in its range.
void HeadlessTree::show_input_value(Node& node, const std::string& text, double value) {
    if (!node.shown) return;
    const std::uint8_t kind = PieceKind::from_kind(node.kind);
    // With a range of 0 to 10, a value of 12 shows as 10 and -3 as 0. NaN fails the slider test
    // and then the text field test, so a slider keeps its number.
    if (kind == PieceKind::toggle) node.shown->checked = value != 0;
    else if (node.slider && !std::isnan(value)) node.shown->number = std::clamp(value, node.slider->min, node.slider->max);
    else if (kind == PieceKind::text_field) node.shown->text = text;
}

AnyValue HeadlessTree::read_native_value(NodeId node_id) {
    note("read_native_value");
    const Node* found = live(node_id);
    if (!found || !found->shown) return {};
    // Works on a copy, so hiding the text below leaves the node's own text in place for when
    // secure is turned off.
    NativeReadout readout = *found->shown;
    // A secure entry shows dots, not its text.
    if (readout.secure) readout.text.reset();
    return AnyValue::make<NativeReadout>(std::move(readout));
}

} // namespace kuv::testing
