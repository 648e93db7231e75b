// Toolbars contributed by pieces: `ToolbarItem` is the page-level
// description, `ToolbarItemSpec` (kuv-menu) the registry record it becomes
// through `toolbar_items_from`, the one conversion.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

struct ToolbarItem {
    std::string id;  // unique within a window's bar
    std::optional<Text> title;
    std::optional<Text> tooltip;
    ToolbarIcon icon;
    ToolbarItemKind kind = toolbar_kind::Button{};
    Flag enabled = true;
    std::shared_ptr<const std::function<void()>> on_activate;
    std::array<std::uint8_t, 2> flags{};
    std::uint8_t placement = 0;  // 1 or 2: the start of the bar

    static ToolbarItem button(std::string id, Text title, std::function<void()> activate);
    ToolbarItem symbol(std::uint8_t code) &&;
};

// The standard item that shows and hides the sidebar `node`; its title is
// fixed in the language active when it is made.
ToolbarItem sidebar_toggle_item(NodeId node);

using ToolbarSource = Reactive<std::vector<ToolbarItem>>;

// Texts and flags read as the caller tracks; activation closures registered
// through `registrar` (see `MenuRegistrar`).
std::vector<ToolbarItemSpec> toolbar_items_from(const std::vector<ToolbarItem>& items,
                                                const std::function<std::uint64_t(menu::ActionHandler)>& registrar);

// Puts the items into the bar of `target` until the current owner goes;
// reactive titles, enabled flags and a closure source keep them current.
// Action handlers live with the installing owner, or with the run of the
// effect that made them.
void install_toolbar(ToolbarKey target, ToolbarSource source);

// The builder (`toolbar` names the registry namespace): installs the items for the window of the current build scope.
std::unique_ptr<Wrapper> with_toolbar(std::vector<ToolbarItem> items);

} // namespace kuv
