// Bytes from outside (network, C libraries) made into UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace kuv::utf8 {

// The bytes as UTF-8; each broken sequence (a lead byte with the continuation
// bytes that follow it, or a stray byte) becomes one U+FFFD.
std::string lossy(std::string_view bytes);

}  // namespace kuv::utf8
