// The state of one tray registration, shared by the tray service and the
// handlers of its two exported objects. Two locks, never held together:
// the state lock over the item and menu fields, the sink lock over the sink.
#pragma once

#include <kuv/platform-linux/tray_event.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::dbus {

enum class ItemStatus : std::uint8_t { Active, Passive, NeedsAttention };
enum class ItemCategory : std::uint8_t { ApplicationStatus, Communications, SystemServices, Hardware };

std::string_view item_status_text(ItemStatus status);
std::string_view item_category_text(ItemCategory category);

// One icon image; pixels are 0xAARRGGBB in row order.
struct IconPixmap {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // From R, G, B, A bytes; none when the sizes are negative or do not
    // match the byte count.
    static std::optional<IconPixmap> from_rgba(std::int32_t width, std::int32_t height,
                                               std::span<const std::uint8_t> bytes);
    // Non-negative sizes and width x height pixels.
    bool is_consistent() const;
    bool operator==(const IconPixmap&) const = default;
};

// The fields of the StatusNotifierItem object.
struct TrayItemFields {
    std::string id;
    std::string title;
    // Tooltip title; the title stands in when this is empty.
    std::string tooltip;
    std::string icon_name;
    std::string icon_theme_path;
    std::vector<IconPixmap> icon_pixmaps;
    bool item_is_menu = false;
    ItemStatus status = ItemStatus::Active;
    ItemCategory category = ItemCategory::ApplicationStatus;
};

enum class MenuToggle : std::uint8_t { None, On, Off };

// One menu entry; ids are unique in the tree, 0 is the implicit root.
struct MenuItem {
    std::string label;
    std::vector<MenuItem> children;
    std::int32_t id = 0;
    bool enabled = true;
    bool visible = true;
    bool separator = false;
    MenuToggle toggle = MenuToggle::None;

    static MenuItem make_separator(std::int32_t id);
};

struct TrayState {
    TrayState(TrayItemFields item_fields, std::vector<MenuItem> menu, TrayEventSink event_sink)
        : item(std::move(item_fields)), menu_items(std::move(menu)), sink(std::move(event_sink)) {}

    std::mutex state_lock;
    TrayItemFields item;
    std::vector<MenuItem> menu_items;
    std::uint32_t layout_revision = 1;

    std::mutex sink_lock;
    TrayEventSink sink;
};

// Calls the sink under the sink lock, so events never overlap.
void deliver_tray_event(TrayState& state, const TrayEvent& event);

} // namespace kuv::dbus
