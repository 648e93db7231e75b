// The StatusNotifierItem object at "/StatusNotifierItem": its method
// handler, property table and introspection text.
#pragma once

#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/tray_state.hpp>

#include <optional>
#include <string_view>

namespace kuv::dbus {

inline constexpr std::string_view item_object_path = "/StatusNotifierItem";
inline constexpr std::string_view item_interface = "org.kde.StatusNotifierItem";

// The handler exported at the item path; runs on the reader thread.
MethodResult handle_item_call(TrayState& state, const IncomingCall& call);

// Every property in "GetAll" order.
std::vector<std::pair<std::string, Value>> item_properties(const TrayItemFields& fields);
// One property; none for a name outside the table.
std::optional<Value> item_property(const TrayItemFields& fields, std::string_view name);

// "(iiay)" with each pixel as A, R, G, B bytes; none for an inconsistent pixmap.
std::optional<Value> icon_pixmap_value(const IconPixmap& pixmap);

// The item's own interfaces in introspection XML.
std::string_view item_introspection_text();

} // namespace kuv::dbus
