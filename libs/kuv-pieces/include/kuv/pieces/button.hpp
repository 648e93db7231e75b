// The button piece: a title and an action, optionally a reactive enabled
// flag. A disabled button swallows its activation.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/text.hpp>

#include <functional>
#include <memory>

namespace kuv {

struct ButtonProps {
    std::string title;
    bool enabled = true;
};

struct ButtonSettings {
    Text title;
    std::shared_ptr<const std::function<void()>> action;
    Flag enabled = true;
    NodeId mount(NodeId parent) &&;
};

using Button = Piece<ButtonSettings>;

inline Button button(Text title, std::function<void()> action, Flag enabled = true) {
    return Button{{std::move(title), std::make_shared<const std::function<void()>>(std::move(action)), std::move(enabled)}};
}

} // namespace kuv
