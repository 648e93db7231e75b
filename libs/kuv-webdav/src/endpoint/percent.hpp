// Percent-encoding helpers shared by the URL parser and the endpoint rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuv::webdav::detail {

enum class EncodeSet { Path, Query, Fragment, Userinfo, Segment };

// Appends `text` with the bytes of `set` written as "%XX" (upper-case hex).
void percent_encode(std::string& out, std::string_view text, EncodeSet set);

// "%" and two hex digits become that byte; any other "%" is copied unchanged.
std::string percent_decode(std::string_view text);

bool is_hex_digit(char c) noexcept;

}  // namespace kuv::webdav::detail
