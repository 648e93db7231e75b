/*
 * Mounts a button from its settings and keeps the node in step with the reactive ones. The first
 * values are read untracked into the props, then effects send later changes of the toggled state,
 * tint, enabled state, title and icon. Only a title or icon change asks for a new layout. Clicks
 * go to the action through a node handler, attached only when there is an action.
 */
#include <kuv/pieces/button.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>

namespace kuv {

namespace {

void send_button(NodeId node, ButtonUpdate update, Relayout relayout) {
    tree::send(node, std::move(update), relayout);
}

void follow_flag(NodeId node, const Flag& flag, ButtonUpdate (*update)(bool)) {
    // A fixed flag needs no effect, as the props hold its final value.
    if (!flag.is_reactive()) return;
    // Sent once right after mounting too, whatever the props carried.
    property_effect<bool>([flag] { return flag.get(); }, std::nullopt,
                          [node, update](const bool& on) { send_button(node, update(on), Relayout::No); });
}

} // namespace

NodeId ButtonSettings::mount(NodeId parent) && {
    // A tint takes precedence over the appearance, which is used only when no tint is given.
    ButtonProps props{title.get_untracked(), icon ? icon->get_untracked() : ButtonIcon{},
                      tint ? ButtonStyle{tint->get_untracked()} : ButtonStyle{appearance}, icon_only,
                      enabled.get_untracked(), toggled.get_untracked()};
    // The props are not moved here: their title and icon become the starting value of the joint
    // effect at the end.
    const NodeId node = create_child(parent, "kuv.button", AnyValue::make<ButtonProps>(props));

    follow_flag(node, toggled, [](bool on) -> ButtonUpdate { return button_update::Toggled{on}; });
    if (tint && tint->is_reactive()) {
        property_effect<Color>([source = *tint] { return source.get(); }, std::nullopt, [node](const Color& color) {
            send_button(node, button_update::Style{color}, Relayout::No);
        });
    }
    follow_flag(node, enabled, [](bool on) -> ButtonUpdate { return button_update::Enabled{on}; });
    if (action) {
        attach_node_handler(node, [action = action, flag = enabled](const Event& event) {
            // The flag is read at the time of the click, so a click that arrives after the button
            // was disabled does nothing.
            if (event.get<ev::Clicked>() && flag.get_untracked()) (*action)();
        });
    }
    // Without an icon the title is bound alone, and the mount ends here.
    if (!icon) {
        bind_text(
            std::move(title), node,
            [](const std::string& text) -> BuiltinUpdate { return button_update::Title{text}; }, Relayout::Yes);
        return node;
    }
    // With an icon (fixed or computed) the title and icon travel together.
    property_effect<button_update::TitleAndIcon>(
        [title = std::move(title), icon = std::move(*icon), only = icon_only] {
            return button_update::TitleAndIcon{title.get(), icon.get(), only};
        },
        button_update::TitleAndIcon{std::move(props.title), std::move(props.icon), icon_only},
        [node](const button_update::TitleAndIcon& update) { send_button(node, update, Relayout::Yes); });
    return node;
}

} // namespace kuv
