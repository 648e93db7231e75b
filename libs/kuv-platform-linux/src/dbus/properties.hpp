// The read-only org.freedesktop.DBus.Properties interface shared by the
// tray's objects.
#pragma once

#include <kuv/platform-linux/connection.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::dbus::detail {

inline constexpr std::string_view properties_interface = "org.freedesktop.DBus.Properties";
inline constexpr std::string_view introspectable_interface = "org.freedesktop.DBus.Introspectable";

// The read-only Properties interface as both tray objects declare it.
inline constexpr std::string_view properties_interface_xml =
    " <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"v\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>\n"
    " </interface>\n";

// Answers Get, GetAll and Set for an object whose only interface with
// properties is `interface`.
MethodResult answer_properties(const IncomingCall& call, std::string_view interface,
                               const std::vector<std::pair<std::string, Value>>& properties);

// The introspection reply of an object with the given interface text.
MethodResult introspection_reply(std::string_view interface_xml);

// True when the body is exactly values of the given one-letter types
// ("ii", "is"), with no variant wrappers.
bool has_arguments(const std::vector<Value>& body, std::string_view types);

} // namespace kuv::dbus::detail
