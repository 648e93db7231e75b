// Lower-case hexadecimal text of bytes, two digits per byte, high nibble first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kuv::http {

std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace kuv::http
