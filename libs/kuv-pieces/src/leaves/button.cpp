#include <kuv/pieces/button.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>

namespace kuv {

namespace {

void send_button(NodeId node, ButtonUpdate update, bool relayout) {
    tree::apply_modifier(node, AnyValue::make<ButtonUpdate>(std::move(update)), relayout);
}

} // namespace

NodeId ButtonSettings::mount(NodeId parent) && {
    std::string shown = title.get_untracked();
    const NodeId node =
        create_child(parent, "kuv.button", AnyValue::make<ButtonProps>(ButtonProps{shown, enabled.get_untracked()}));
    bind_text(std::move(title), node,
              [](const std::string& text) { return AnyValue::make<ButtonUpdate>(button_update::Title{text}); }, true);
    if (enabled.is_reactive()) {
        property_effect<bool>([flag = enabled] { return flag.get(); }, std::nullopt,
                              [node](const bool& on) { send_button(node, button_update::Enabled{on}, false); });
    }
    // The enabled source is asked at the moment of the activation.
    attach_node_handler(node, [action = action, flag = enabled](const Event& event) {
        if (event.get<ev::Clicked>() && flag.get_untracked() && action) (*action)();
    });
    return node;
}

} // namespace kuv
