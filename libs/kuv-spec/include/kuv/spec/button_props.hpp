// What a button node ("kuv.button") is created and updated with: the render
// contract between the Button piece and the renderers that draw it.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/symbol.hpp>
#include <cstdint>
#include <string>
#include <variant>

namespace kuv {

// No icon, a built-in symbol or a symbol (icon) name.
using ButtonIcon = std::variant<std::monostate, Symbol, std::string>;

// The plain appearances; a tinted button carries its colour instead.
enum class ButtonAppearance : std::uint8_t { Default = 3, Plain = 4, Suggested = 5 };
using ButtonStyle = std::variant<Color, ButtonAppearance>;

// The props record of a "kuv.button" node.
struct ButtonProps {
    std::string title;
    ButtonIcon icon;
    ButtonStyle style = ButtonAppearance::Default;
    bool icon_only = false;
    bool enabled = true;
    bool toggled = false;
};

namespace button_update {
struct Title {
    std::string title;
    friend bool operator==(const Title&, const Title&) = default;
};
// A button with an icon changes its title, icon and icon-only flag together.
struct TitleAndIcon {
    std::string title;
    ButtonIcon icon;
    bool icon_only = false;
    friend bool operator==(const TitleAndIcon&, const TitleAndIcon&) = default;
};
struct Style {
    ButtonStyle style;
    friend bool operator==(const Style&, const Style&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
struct Toggled {
    bool toggled = false;
    friend bool operator==(const Toggled&, const Toggled&) = default;
};
} // namespace button_update
using ButtonUpdate = std::variant<button_update::Title, button_update::TitleAndIcon, button_update::Style,
                                  button_update::Enabled, button_update::Toggled>;

// Styles the node's own native widget as a destructive action; a node
// without a widget of its own shows nothing.
struct DestructiveStyle {
    friend bool operator==(const DestructiveStyle&, const DestructiveStyle&) = default;
};

} // namespace kuv
