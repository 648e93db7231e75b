// Toolbars contributed by pieces: `ToolbarItem` is the page-level
// description, `ToolbarItemSpec` (kuv-menu) the registry record it becomes
// through `toolbar_items_from`, the one conversion.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/menu_items.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/symbol.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

struct ToolbarOption {
    Text title;
    ToolbarIcon icon;
};

// The control an item shows. Interactive controls act both ways: the user's
// changes reach the page's signal or action, and later changes of the
// page's sources reach the control.
namespace toolbar_control {
struct Button {};
struct Choice {
    std::vector<ToolbarOption> options;
    Signal<std::uint64_t> selected;  // past the last option: the last one
};
struct SignalToggle {
    Signal<bool> on;
};
// The toggle shows what the closure computes; a click only runs the action,
// which is expected to change what the closure reads.
struct ComputedToggle {
    std::shared_ptr<const std::function<bool()>> on;
};
struct Menu {
    std::vector<PieceMenuItem> items;
};
struct Label {};
struct Separator {};
} // namespace toolbar_control
using ToolbarControl = std::variant<toolbar_control::Button, toolbar_control::Choice, toolbar_control::SignalToggle,
                                    toolbar_control::ComputedToggle, toolbar_control::Menu, toolbar_control::Label,
                                    toolbar_control::Separator>;

struct ToolbarItem {
    std::string id;  // unique within a window's bar
    std::optional<Text> title;
    std::optional<Text> tooltip;
    ToolbarIcon icon;
    ToolbarControl kind = toolbar_control::Button{};
    Flag enabled = true;
    std::shared_ptr<const std::function<void()>> on_activate;
    ToolbarPlace placement = ToolbarPlace::End;

    static ToolbarItem make(std::string id, ToolbarControl kind);
    static ToolbarItem button(std::string id, Text title, std::function<void()> activate);
    ToolbarItem symbol(Symbol symbol) &&;
};

// The standard item that shows and hides the sidebar of the split view
// `node` holds; its title is fixed in the language active when it is made.
ToolbarItem sidebar_toggle_item(NodeId node);

using ToolbarSource = Reactive<std::vector<ToolbarItem>>;

// The one conversion into registry records, for the bar of `target`:
// texts resolved untracked. Handlers and the effects of reactive toggles,
// selections and enabled flags go with the current owner.
std::vector<ToolbarItemSpec> toolbar_items_from(const std::vector<ToolbarItem>& items, ToolbarKey target);

// Puts the items into the bar of `target` until the current owner goes;
// reactive titles, enabled flags and a closure source keep them current.
// Action handlers live with the installing owner, or with the run of the
// effect that made them.
void install_toolbar(ToolbarKey target, ToolbarSource source);

// The builder (`toolbar` names the registry namespace): installs the items for the window of the current build scope.
std::unique_ptr<Wrapper> with_toolbar(std::vector<ToolbarItem> items);

// Builds the piece in the build scope of its window itself: the toolbars it
// installs show in the window's bar whatever gate the scope around it has.
std::unique_ptr<Wrapper> in_window_scope();

} // namespace kuv
