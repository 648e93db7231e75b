// Base64 text of bytes: the standard alphabet with "=" padding (RFC 4648).
#pragma once

#include <string>
#include <string_view>

namespace kuv::base64 {

std::string encode(std::string_view bytes);

}  // namespace kuv::base64
