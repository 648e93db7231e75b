// The dbusmenu object at "/MenuBar": entry properties, layouts, events.
#pragma once

#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/tray_state.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::dbus {

inline constexpr std::string_view menu_object_path = "/MenuBar";
inline constexpr std::string_view menu_interface = "com.canonical.dbusmenu";

using PropertyList = std::vector<std::pair<std::string, Value>>;

// The handler exported at the menu path; runs on the reader thread.
MethodResult handle_menu_call(TrayState& state, const IncomingCall& call);

PropertyList menu_item_properties(const MenuItem& entry);
// The root's properties: children-display "submenu".
PropertyList menu_root_properties();

// One "(ia{sv}av)" node; depth -1 means every level, 0 the node alone.
Value menu_layout(std::int32_t id, const PropertyList& properties, const std::vector<MenuItem>& children,
                  std::int32_t depth, std::span<const std::string> filter);

// The entry itself or a descendant with the id, in pre-order.
const MenuItem* find_menu_item(std::int32_t id, const MenuItem& entry);
// find_menu_item over a list of top-level entries.
const MenuItem* find_menu_item(std::int32_t id, const std::vector<MenuItem>& entries);

// True when the id is 0 or names an entry; a click on an enabled,
// non-separator entry reaches the sink.
bool handle_menu_event(TrayState& state, std::int32_t id, std::string_view event_id);

// A property of the menu object itself.
std::optional<Value> menu_property(std::string_view name);

std::string_view menu_introspection_text();

} // namespace kuv::dbus
