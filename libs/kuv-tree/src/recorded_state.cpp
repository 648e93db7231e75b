// What a node records of its props and updates, alike on every tree.
#include <kuv/tree/node_slots.hpp>

#include <kuv/spec/input_props.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/progress_props.hpp>
#include <kuv/spec/text_area_props.hpp>

#include <algorithm>
#include <variant>

namespace kuv {
namespace {

// No selection becomes -1, so it stays distinct from the first entry at index 0.
std::int64_t menu_selection(std::optional<std::uint32_t> index) { return index ? static_cast<std::int64_t>(*index) : -1; }

// A picker's text is the option it shows chosen; before any choice, the first.
void record_chosen_option(NodeRecord& node) {
    // The index may be -1 for no choice. Raising it to 0 first makes the first option the one
    // shown and keeps a negative number out of the unsigned cast, which would turn it into a huge
    // index.
    const auto shown = static_cast<std::size_t>(std::max<std::int64_t>(node.selected_index, 0));
    // An empty option list, or an index past its end, records empty text instead of reading out of
    // bounds: index 5 with two options gives an empty string.
    node.text = shown < node.options.size() ? node.options[shown] : std::string();
}

// Here checked means that the progress has no value. The value is then recorded as 0 whatever was
// passed in, so a reader must look at checked to tell it from a real 0.
void record_progress(NodeRecord& node, bool has_value, double value) {
    node.value = has_value ? value : 0.0;
    node.checked = !has_value;
}

} // namespace

// The index is kept twice, as an integer and as a double in value. Menus and pickers both record
// through here so that the two agree; -1 is stored as -1.0.
void record_selection(NodeRecord& node, std::int64_t index) {
    node.selected_index = index;
    node.value = static_cast<double>(index);
}

// Only the fields named in the matching branch are written; the others keep what the node had, and
// props of a type not listed leave the record untouched. What checked and value mean therefore
// depends on the kind of node.
void record_props(NodeRecord& node, const AnyValue& props) {
    if (const auto* label = props.get<LabelProps>()) {
        node.text = label->text;
        node.font = label->font;
    } else if (const auto* menu = props.get<NavMenuProps>()) {
        record_selection(node, menu_selection(menu->selected));
    } else if (const auto* button = props.get<ButtonProps>()) {
        node.text = button->title;
        node.enabled = button->enabled;
        node.checked = button->toggled;
    } else if (const auto* toggle = props.get<ToggleProps>()) {
        node.checked = toggle->value;
        node.enabled = toggle->enabled;
    } else if (const auto* slider = props.get<SliderProps>()) {
        node.value = slider->value;
        node.enabled = slider->enabled;
    } else if (const auto* field = props.get<TextFieldProps>()) {
        node.text = field->text;
        node.enabled = field->enabled;
    } else if (const auto* progress = props.get<ProgressProps>()) {
        record_progress(node, progress->has_value, progress->value);
    } else if (const auto* picker = props.get<PickerProps>()) {
        // The options and the index must both be in place before record_chosen_option runs,
        // because it derives the text from them.
        node.options = picker->labels;
        record_selection(node, static_cast<std::int64_t>(picker->selected));
        record_chosen_option(node);
        node.enabled = picker->enabled;
    } else if (const auto* area = props.get<TextAreaProps>()) {
        // A text area's props set the text alone, so enabled keeps its earlier value.
        node.text = area->text;
    }
}

// The outer variant tells which control the update is for, the inner one which change it carries.
// A variant holds one alternative at a time, so at most one of the inner tests matches, and a
// change without a test here leaves the record as it was.
void record_update(NodeRecord& node, const BuiltinUpdate& update) {
    if (const auto* label = std::get_if<LabelUpdate>(&update)) {
        if (const auto* plain = std::get_if<label_update::Text>(label)) node.text = plain->text;
        if (const auto* styled = std::get_if<label_update::Styled>(label)) node.text = styled->text;
        if (const auto* font = std::get_if<label_update::Font>(label)) node.font = font->font;
    } else if (const auto* button = std::get_if<ButtonUpdate>(&update)) {
        if (const auto* title = std::get_if<button_update::Title>(button)) node.text = title->title;
        if (const auto* both = std::get_if<button_update::TitleAndIcon>(button)) node.text = both->title;
        if (const auto* enabled = std::get_if<button_update::Enabled>(button)) node.enabled = enabled->enabled;
        if (const auto* toggled = std::get_if<button_update::Toggled>(button)) node.checked = toggled->toggled;
    } else if (const auto* toggle = std::get_if<ToggleUpdate>(&update)) {
        if (const auto* checked = std::get_if<toggle_update::Checked>(toggle)) node.checked = checked->on;
        if (const auto* enabled = std::get_if<toggle_update::Enabled>(toggle)) node.enabled = enabled->enabled;
    } else if (const auto* slider = std::get_if<SliderUpdate>(&update)) {
        if (const auto* position = std::get_if<slider_update::Position>(slider)) node.value = position->value;
        if (const auto* enabled = std::get_if<slider_update::Enabled>(slider)) node.enabled = enabled->enabled;
    } else if (const auto* picker = std::get_if<PickerUpdate>(&update)) {
        if (const auto* select = std::get_if<picker_update::Select>(picker))
            record_selection(node, static_cast<std::int64_t>(select->index));
        if (const auto* options = std::get_if<picker_update::Options>(picker)) node.options = options->labels;
        if (const auto* enabled = std::get_if<picker_update::Enabled>(picker)) node.enabled = enabled->enabled;
        // The text is derived again after the change, since new options can alter it while the
        // index stays. With index 2 kept and only two new labels, the text becomes empty until
        // another selection or list arrives.
        record_chosen_option(node);
    } else if (const auto* area = std::get_if<TextAreaUpdate>(&update)) {
        if (const auto* text = std::get_if<text_area_update::Text>(area)) node.text = text->text;
    } else if (const auto* progress = std::get_if<ProgressUpdate>(&update)) {
        // A spinner switched on or off changes nothing the node records.
        if (const auto* fraction = std::get_if<progress_update::Fraction>(progress))
            record_progress(node, true, fraction->value);
    } else if (const auto* field = std::get_if<TextFieldUpdate>(&update)) {
        if (const auto* contents = std::get_if<text_field_update::Contents>(field)) node.text = contents->text;
        if (const auto* enabled = std::get_if<text_field_update::Enabled>(field)) node.enabled = enabled->enabled;
    } else if (const auto* menu = std::get_if<NavMenuUpdate>(&update)) {
        if (const auto* select = std::get_if<nav_menu_update::Select>(menu)) record_selection(node, menu_selection(select->index));
    }
}

} // namespace kuv
