// D-Bus server addresses ("unix:path=/run/user/1000/bus;tcp:host=..."):
// finding the first usable Unix transport and connecting to it.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuv::dbus {

// A connected stream socket (owned by the caller) for the first Unix
// transport of the address that accepts a connection.
Result<int> parse_address(std::string_view address);

// The unescaped bytes of `key` in a "key=value,key=value" list.
std::optional<std::string> address_value(std::string_view pairs, std::string_view key);

// Escapes every byte outside [0-9A-Za-z-_/.\*] as "%xx".
std::string escape_address_value(std::string_view bytes);

} // namespace kuv::dbus
