// What exported objects share: the introspection document and the standard
// errors for unknown methods and properties.
#pragma once

#include <kuv/platform-linux/connection.hpp>

#include <span>
#include <string>
#include <string_view>

namespace kuv::dbus {

// The document with the Peer and Introspectable interfaces, then
// `interface_xml` unchanged, then one node element per child.
std::string introspection_xml(std::string_view interface_xml, std::span<const std::string> children);

// "org.freedesktop.DBus.Error.UnknownMethod": "no method {interface}.{member} on {path}".
MethodError unknown_method_error(const IncomingCall& call);
// "org.freedesktop.DBus.Error.UnknownProperty": "no property {name}".
MethodError unknown_property_error(std::string_view name);
// "org.freedesktop.DBus.Error.InvalidArgs" with the given text.
MethodError invalid_args_error(std::string text);

} // namespace kuv::dbus
