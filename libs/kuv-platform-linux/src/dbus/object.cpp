/*
 * Builds the introspection document and the standard D-Bus errors that method handlers return. The
 * errors are plain values, so callers wrap them in std::unexpected themselves.
 */
#include <kuv/platform-linux/object.hpp>

#include <fmt/format.h>

namespace kuv::dbus {

// Peer and Introspectable are listed for every object, so interface_xml must not repeat them. That
// text is inserted as it stands and must consist of complete interface elements; it may be empty,
// as for a path that only has children.
std::string introspection_xml(std::string_view interface_xml, std::span<const std::string> children) {
    std::string xml =
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
        "<node>\n"
        " <interface name=\"org.freedesktop.DBus.Peer\">\n"
        "  <method name=\"Ping\"/>\n"
        "  <method name=\"GetMachineId\"><arg type=\"s\" name=\"machine_uuid\" direction=\"out\"/></method>\n"
        " </interface>\n"
        " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "  <method name=\"Introspect\"><arg type=\"s\" name=\"xml_data\" direction=\"out\"/></method>\n"
        " </interface>\n";
    xml += interface_xml;
    for (const std::string& child : children) xml += fmt::format(" <node name=\"{}\"/>\n", child);
    xml += "</node>\n";
    return xml;
}

// A call without an interface shows "*" in its place, as in "no method *.Foo on /bar".
MethodError unknown_method_error(const IncomingCall& call) {
    return {"org.freedesktop.DBus.Error.UnknownMethod",
            fmt::format("no method {}.{} on {}", call.interface.value_or("*"), call.member, call.path)};
}

MethodError unknown_property_error(std::string_view name) {
    return {"org.freedesktop.DBus.Error.UnknownProperty", fmt::format("no property {}", name)};
}

MethodError invalid_args_error(std::string text) { return {"org.freedesktop.DBus.Error.InvalidArgs", std::move(text)}; }

} // namespace kuv::dbus
