// A status item's description as tray data: its menu as dbusmenu entries
// with the action table through which a click finds its framework action,
// its icon as a theme name and ARGB pixmaps, and the item's first state.
// Pure conversion; nothing here talks to the bus.
#pragma once

#include <kuv/menu/status_item.hpp>
#include <kuv/platform-linux/tray_state.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv::gtk::tray {

// What a clickable tray menu entry does.
struct TrayAction {
    enum class Kind : std::uint8_t { MenuAction, QuitCommand };
    std::int32_t id = 0;  // the dbusmenu entry
    Kind kind = Kind::MenuAction;
    std::uint64_t action = 0;  // for MenuAction
    friend bool operator==(const TrayAction&, const TrayAction&) = default;
};

// Every entry takes the next id, in pre-order, also one that is left out
// (an item with neither an action nor the Quit role), so ids are unique in
// the whole menu. Callers start the counter at 1.
std::vector<dbus::MenuItem> tray_menu_items(const MenuModel& entries, std::int32_t& next_id,
                                            std::vector<TrayAction>& actions);

struct TrayIcon {
    std::string name;  // a theme icon name; may be empty
    std::vector<dbus::IconPixmap> pixmaps;
    friend bool operator==(const TrayIcon&, const TrayIcon&) = default;
};

// A symbol: its theme icon and its drawing, always in one colour; an asset
// name: the SVG or raster file's pixmaps; with neither name nor pixmaps,
// the name in KUV_ICON_NAME. Pixmaps at 16, 22, 32 and 48 pixels, those
// that render.
TrayIcon status_icon(const StatusItemSpec& spec);

struct SvgText {
    std::string text;
};
using IconSource = std::variant<SvgText, std::filesystem::path>;

// The source fitted into size × size, aspect kept; in one colour
// following the appearance (dark grey when light, white when dark) when
// monochrome. None when it does not load.
std::optional<dbus::IconPixmap> status_icon_pixmap(const IconSource& source, int size, bool monochrome);

// The item's fields as first exported: the tooltip stands in for an empty
// title; without an activation action the item is a menu.
dbus::TrayItemFields tray_fields(const StatusItemSpec& spec);

} // namespace kuv::gtk::tray
