// What the toolkit shows of one status item, the application's icon in the
// desktop's tray with a menu of its own. The framework hands the toolkit
// the whole list each time; items are matched by `id` from one list to the
// next, so only what changed is sent.
#pragma once

#include <kuv/menu/menu.hpp>
#include <kuv/spec/symbol.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

struct NoStatusIcon {
    friend bool operator==(const NoStatusIcon&, const NoStatusIcon&) = default;
};
// The name of an SVG or raster asset.
struct StatusIconAsset {
    std::string name;
    friend bool operator==(const StatusIconAsset&, const StatusIconAsset&) = default;
};
using StatusIcon = std::variant<NoStatusIcon, Symbol, StatusIconAsset>;

struct StatusItemSpec {
    std::string id;
    std::string title;
    std::string tooltip;
    MenuModel menu;
    StatusIcon icon;
    // The icon drawn in one colour that follows the appearance.
    bool monochrome = false;
    // The menu action run when the item itself is activated; without one
    // the desktop opens the menu instead.
    std::optional<std::uint64_t> activate;

    friend bool operator==(const StatusItemSpec&, const StatusItemSpec&) = default;
};

} // namespace kuv
