/*
 * Answers property and introspection calls for objects whose properties cannot be changed. Each
 * reply is built from the list the caller passes in, with nothing kept between calls.
 */
#include "properties.hpp"

#include <kuv/platform-linux/object.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::dbus::detail {

namespace {

// Returns null for a missing argument as well as one of another type, so both lead to the same
// error. The pointer refers into body and is valid only as long as body is unchanged.
const std::string* string_argument(const std::vector<Value>& body, std::size_t index) {
    if (index >= body.size()) return nullptr;
    auto* text = body[index].get_if<Value::String>();
    return text ? &text->text : nullptr;
}

MethodError not_a_string(std::size_t index) { return invalid_args_error(fmt::format("argument {} must be a string", index)); }

} // namespace

MethodResult answer_properties(const IncomingCall& call, std::string_view interface,
                               const std::vector<std::pair<std::string, Value>>& properties) {
    if (call.member == "GetAll") {
        const std::string* asked = string_argument(call.body, 0);
        if (!asked) return std::unexpected(not_a_string(0));
        // An empty interface name matches any interface and falls through to the full list; a
        // foreign name yields an empty dictionary, not an error.
        if (!asked->empty() && *asked != interface) return std::vector<Value>{Value::string_dict({})};
        return std::vector<Value>{Value::string_dict(properties)};
    }
    if (call.member == "Get") {
        const std::string* asked = string_argument(call.body, 0);
        if (!asked) return std::unexpected(not_a_string(0));
        const std::string* name = string_argument(call.body, 1);
        if (!name) return std::unexpected(not_a_string(1));
        auto found = std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p.first == *name; });
        // Unlike GetAll, a foreign interface is an error here, even if a property of that name
        // exists.
        if (found == properties.end() || (!asked->empty() && *asked != interface))
            return std::unexpected(unknown_property_error(*name));
        return std::vector<Value>{Value::variant(found->second)};
    }
    if (call.member == "Set")
        return std::unexpected(MethodError{"org.freedesktop.DBus.Error.PropertyReadOnly", "properties are read-only"});
    // answer_object recognises this error and can still answer Introspect itself.
    return std::unexpected(unknown_method_error(call));
}

MethodResult introspection_reply(std::string_view interface_xml) {
    return std::vector<Value>{Value::string(introspection_xml(interface_xml, {}))};
}

// For "is" the body must hold an integer and then a string. The size test comes first so that
// indexing stays in range, and is_basic ensures that the first signature letter is the whole type.
bool has_arguments(const std::vector<Value>& body, std::string_view types) {
    if (body.size() != types.size()) return false;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!body[i].is_basic() || body[i].signature()[0] != types[i]) return false;
    return true;
}

} // namespace kuv::dbus::detail
