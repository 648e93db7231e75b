// Strict Base64 decoding of stored passwords: the standard alphabet, length a
// multiple of four, "=" only at the end of the last group (one or two).
//
// It lives with the keychain because its rules are the keychain's; its
// buffers are wiped.
#pragma once

#include <kuv/part-keychain/secret.hpp>

#include <optional>
#include <string_view>

namespace kuv::keychain::detail {

std::optional<Secret> decode_base64_secret(std::string_view text);

}  // namespace kuv::keychain::detail
