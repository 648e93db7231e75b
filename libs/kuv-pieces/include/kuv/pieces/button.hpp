// The button piece: a title, optionally an icon (or the icon alone, the
// title then being its tooltip), a tint or appearance, an enabled and a
// toggled state, and an action. Every property but the action may be
// computed; each computed one gets an effect that re-sends it when changed.
// The action runs on the button's own activation, and only while the
// enabled source, asked at that moment, is true.
//
//   mount_piece(button(localized(LocalizedText("kuv_save")), save).icon(ButtonIcon{Symbol::Save}).style(ButtonAppearance::Suggested), parent);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/button_props.hpp>
#include <kuv/spec/symbol.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace kuv {


struct ButtonSettings {
    Text title = std::string();
    std::optional<Reactive<ButtonIcon>> icon;
    std::optional<Reactive<Color>> tint;  // overrides the appearance
    ButtonAppearance appearance = ButtonAppearance::Default;
    std::shared_ptr<const std::function<void()>> action;
    Flag enabled = true;
    Flag toggled = false;
    bool icon_only = false;

    NodeId mount(NodeId parent) &&;
};

class Button : public SettablePiece<Button, ButtonSettings> {
public:
    explicit Button(Text title) { props.title = std::move(title); }

    // Replaces an earlier action.
    Button action(std::function<void()> run) && {
        return set(props.action, std::make_shared<const std::function<void()>>(std::move(run)));
    }
    Button icon(Reactive<ButtonIcon> icon) && { return set(props.icon, std::move(icon)); }
    Button icon_only() && { return set(props.icon_only, true); }
    Button tint(Reactive<Color> color) && { return set(props.tint, std::move(color)); }
    Button style(ButtonAppearance appearance) && { return set(props.appearance, appearance); }
    Button enabled(Flag on) && { return set(props.enabled, std::move(on)); }
    Button toggled(Flag on) && { return set(props.toggled, std::move(on)); }
};

inline Button button(Text title) { return Button(std::move(title)); }
inline Button button(Text title, std::function<void()> action, Flag enabled = true) {
    return Button(std::move(title)).action(std::move(action)).enabled(std::move(enabled));
}

} // namespace kuv
