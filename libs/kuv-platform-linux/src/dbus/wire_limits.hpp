// What the wire format allows, and the failure of reading or writing a
// message that breaks it.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <cstddef>
#include <expected>
#include <string>

namespace kuv::dbus {

// The largest array the protocol allows (64 MiB), in either direction.
inline constexpr std::size_t max_array_bytes = 0x4000000;

// Converts to the failed result of any operation.
inline std::unexpected<Error> protocol_failure(std::string text) {
    return std::unexpected(Error::protocol(std::move(text)));
}

}  // namespace kuv::dbus
