// The two directions meet in the pending echo: the handler keeps the text
// the node reported and wrote to the binding, and the text effect, meeting
// that same text, knows the node already shows it.
#include <kuv/pieces/text_area.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv {

namespace {

void send_text_area(NodeId node, TextAreaUpdate update) {
    // A new text may need more or fewer lines.
    const Relayout relayout = std::holds_alternative<text_area_update::Text>(update) ? Relayout::Yes : Relayout::No;
    tree::send(node, std::move(update), relayout);
}

void follow_flag(NodeId node, const Flag& flag, TextAreaUpdate (*update)(bool)) {
    if (!flag.is_reactive()) return;
    // The props carry the mount-time flag; the first run sends it again.
    property_effect<bool>([flag] { return flag.get(); }, std::nullopt,
                          [node, update](const bool& on) { send_text_area(node, update(on)); });
}

void follow_text(NodeId node, Binding<std::string> value, std::string shown,
                 std::shared_ptr<std::optional<std::string>> echo) {
    create_effect(
        [node, value = std::move(value), shown = std::move(shown), echo]() mutable {
            std::string text = value.read();
            if (text == shown) return;
            untracked([&] {
                if (std::exchange(*echo, std::nullopt) != text) send_text_area(node, text_area_update::Text{text});
            });
            shown = std::move(text);
        },
        0);
}

} // namespace

std::uint32_t text_area_max_lines(std::uint32_t min, std::uint32_t max) { return max == 0 || max > min ? max : min; }

NodeId TextAreaSettings::mount(NodeId parent) && {
    TextAreaProps props;
    props.text = value.read_untracked();
    props.placeholder = placeholder ? placeholder->get_untracked() : std::string();
    props.editable = editable.get_untracked();
    props.selectable = selectable.get_untracked();
    props.min_lines = min_lines;
    props.max_lines = text_area_max_lines(min_lines, max_lines);
    props.has_submit = on_submit != nullptr;
    props.undo = typing_undo;
    const NodeId node = create_child(parent, "kuv.text_area", AnyValue::make<TextAreaProps>(props));

    follow_flag(node, editable, [](bool on) { return TextAreaUpdate{text_area_update::Editable{on}}; });
    follow_flag(node, selectable, [](bool on) { return TextAreaUpdate{text_area_update::Selectable{on}}; });
    auto echo = std::make_shared<std::optional<std::string>>();
    follow_text(node, value, std::move(props.text), echo);
    attach_node_handler(node, [node, echo, value = value, on_submit = on_submit](const Event& event) {
        if (const auto* changed = event.get<ev::TextChanged>()) {
            tree::set_input_value(node, changed->text);
            *echo = changed->text;
            value.write(changed->text);
        } else if (event.get<ev::Submitted>() && on_submit) {
            (*on_submit)();
        }
    });
    return node;
}

} // namespace kuv
