// What the headless tree's controls show, kept the way the GTK renderer
// keeps it in their widgets, so that a check reading a widget back answers
// here as it answers on GTK: a label's text, a button's title, a text
// field's or area's text, a switch's on state, a slider's value in its range, a picker's options and choice,
// whether the control is enabled, and whether a field hides its text.
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <cmath>

namespace kuv::testing {
namespace {

using ShownControl = HeadlessTree::ShownControl;

// A drop-down always has a choice while it has options; a group of buttons
// may have none.
void keep_choice_in(ShownChoice& choice, bool drop_down) {
    if (choice.options == 0) choice.selected.reset();
    else if (choice.selected) choice.selected = std::min(*choice.selected, choice.options - 1);
    else if (drop_down) choice.selected = 0;
}

// An index past the options changes nothing.
void show_selected(ShownChoice& choice, std::uint64_t index) {
    if (index < choice.options) choice.selected = index;
}

void show_picker_update(ShownControl& control, const PickerUpdate& update, bool drop_down) {
    ShownChoice& choice = *control.choice;
    if (const auto* options = std::get_if<picker_update::Options>(&update)) {
        choice.options = options->labels.size();
        keep_choice_in(choice, drop_down);
    } else if (const auto* select = std::get_if<picker_update::Select>(&update)) {
        show_selected(choice, select->index);
    } else {
        control.enabled = std::get<picker_update::Enabled>(update).enabled;
    }
}

void show_slider_update(ShownControl& control, const SliderUpdate& update) {
    const SliderShape& range = *control.slider;
    if (const auto* position = std::get_if<slider_update::Position>(&update)) {
        if (const auto moved = slider_move(range, control.number.value_or(range.min), position->value))
            control.number = *moved;
    } else {
        control.enabled = range.usable && std::get<slider_update::Enabled>(update).enabled;
    }
}

// The text a label or button update puts on the widget, as the renderer
// sets it: only on a widget of the kind the update is for.
std::optional<std::string> shown_text_update(std::string_view kind, const AnyValue& modifier) {
    if (const auto* label = modifier.get<LabelUpdate>(); label && kind == "kuv.label") {
        if (const auto* plain = std::get_if<label_update::Text>(label)) return plain->text;
        if (const auto* styled = std::get_if<label_update::Styled>(label)) return styled->text;
    } else if (const auto* button = modifier.get<ButtonUpdate>(); button && kind == "kuv.button") {
        if (const auto* title = std::get_if<button_update::Title>(button)) return title->title;
        if (const auto* both = std::get_if<button_update::TitleAndIcon>(button)) return both->title;
    }
    return std::nullopt;
}

bool is_drop_down(const AnyValue& props) {
    const auto* picker = props.get<PickerProps>();
    return picker && picker->style == PickerStyle::DropDown;
}

} // namespace

HeadlessTree::Node* HeadlessTree::shown_by(NodeId node_id) {
    const auto host = m_nodes.native_host(node_id);
    return host ? live(*host) : nullptr;
}

void HeadlessTree::show_props(Node& node) {
    if (const auto* label = node.props.get<LabelProps>(); label && node.kind == "kuv.label") {
        node.text = label->text;
    } else if (const auto* button = node.props.get<ButtonProps>(); button && node.kind == "kuv.button") {
        node.text = button->title;
    } else if (const auto* field = node.props.get<TextFieldProps>(); field && node.kind == "kuv.text_field") {
        node.control = ShownControl{.shows_text = true, .enabled = field->enabled};
        node.text = field->text;
    } else if (const auto* area = node.props.get<TextAreaProps>(); area && node.kind == "kuv.text_area") {
        node.control = ShownControl{.shows_text = true};
        node.text = area->text;
    } else if (const auto* toggle = node.props.get<ToggleProps>(); toggle && node.kind == "kuv.toggle") {
        node.control = ShownControl{.checked = toggle->value, .enabled = toggle->enabled};
    } else if (const auto* slider = node.props.get<SliderProps>(); slider && node.kind == "kuv.slider") {
        const SliderShape shape = slider_shape(*slider);
        node.control = ShownControl{.number = shape.value, .slider = shape, .enabled = shape.enabled};
    } else if (const auto* picker = node.props.get<PickerProps>(); picker && node.kind == "kuv.picker") {
        ShownChoice choice{picker->labels.size(), std::nullopt};
        show_selected(choice, picker->selected);
        keep_choice_in(choice, is_drop_down(node.props));
        node.control = ShownControl{.choice = choice, .enabled = picker->enabled};
    }
}

void HeadlessTree::show_update(NodeId node_id, const AnyValue& modifier) {
    Node* shown = shown_by(node_id);
    if (!shown) return;
    if (auto text = shown_text_update(shown->kind, modifier)) shown->text = std::move(*text);
    if (!shown->control) return;
    ShownControl& control = *shown->control;
    if (control.shows_text) {
        if (const auto* field = modifier.get<TextFieldUpdate>()) {
            // An echo is the field's own text coming back: it shows it already.
            if (const auto* contents = std::get_if<text_field_update::Contents>(field); contents && !contents->echo)
                shown->text = contents->text;
            else if (const auto* enabled = std::get_if<text_field_update::Enabled>(field))
                control.enabled = enabled->enabled;
        } else if (const auto* area = modifier.get<TextAreaUpdate>()) {
            if (const auto* text = std::get_if<text_area_update::Text>(area)) shown->text = text->text;
        } else if (const auto* typed = modifier.get<tree::TextFieldText>(); typed && shown->kind == "kuv.text_field") {
            shown->text = typed->text;
        } else if (const auto* typed_area = modifier.get<tree::TextAreaText>(); typed_area && shown->kind == "kuv.text_area") {
            shown->text = typed_area->text;
        }
    } else if (const auto* toggle = modifier.get<ToggleUpdate>(); toggle && control.checked) {
        if (const auto* checked = std::get_if<toggle_update::Checked>(toggle)) control.checked = checked->on;
        else control.enabled = std::get<toggle_update::Enabled>(*toggle).enabled;
    } else if (const auto* slider = modifier.get<SliderUpdate>(); slider && control.slider) {
        show_slider_update(control, *slider);
    } else if (const auto* picker = modifier.get<PickerUpdate>(); picker && control.choice) {
        show_picker_update(control, *picker, is_drop_down(shown->props));
    }
}

void HeadlessTree::show_enabled(NodeId node_id, bool enabled) {
    Node* shown = shown_by(node_id);
    if (!shown) return;
    if (!shown->control) {
        shown->sensitive = enabled;
        return;
    }
    // A slider over no range stays insensitive, as its scale does.
    ShownControl& control = *shown->control;
    control.enabled = enabled && (!control.slider || control.slider->usable);
}

// As the renderer sets a control's value: a switch is on for any value but
// 0, a scale is held in its range.
void HeadlessTree::show_input_value(Node& node, double value) {
    if (!node.control) return;
    ShownControl& control = *node.control;
    if (control.checked) control.checked = value != 0;
    else if (control.slider && !std::isnan(value)) control.number = std::clamp(value, control.slider->min, control.slider->max);
}

void HeadlessTree::show_entry_options(NodeId node_id, const AnyValue& entry_options) {
    Node* shown = shown_by(node_id);
    const auto* traits = entry_options.get<TextInputTraits>();
    if (shown && shown->control && shown->control->shows_text && traits) shown->control->secure = traits->secure;
}

// As GTK maps a widget: it and every widget above it visible, up to a window.
bool HeadlessTree::shown_in_window(NodeId node_id) {
    std::optional<NodeId> at = node_id;
    NodeId top = node_id;
    for (const Node* found = live(node_id); found; found = at ? live(*at) : nullptr) {
        if (found->native && !found->visible) return false;
        top = *at;
        at = found->parent;
    }
    return std::ranges::find(m_nodes.windows(), top) != m_nodes.windows().end();
}

// A node with a widget of its own answers; a label its text, a control
// what it shows.
AnyValue HeadlessTree::read_native_value(NodeId node_id) {
    note("read_native_value");
    const Node* found = live(node_id);
    if (!found || !found->native) return {};
    NativeReadout readout;
    readout.visible = shown_in_window(node_id);
    readout.enabled = found->sensitive;
    if (found->kind == "kuv.label") readout.text = found->text;
    if (found->control) {
        const ShownControl& control = *found->control;
        // A secure field shows dots, not its text.
        if (control.shows_text && !control.secure) readout.text = found->text;
        readout.secure = control.secure;
        readout.checked = control.checked;
        readout.number = control.number;
        readout.choice = control.choice;
        readout.enabled = control.enabled;
    }
    return AnyValue::make<NativeReadout>(std::move(readout));
}

} // namespace kuv::testing
