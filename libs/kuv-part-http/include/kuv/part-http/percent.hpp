// Percent-encoding as URLs use it, one byte set per URL part.
#pragma once

#include <string>
#include <string_view>

namespace kuv::http {

// `Segment` is the set for one path segment written on its own: it also
// escapes "%", "/", "\" and "^", so the text reads back as exactly one segment.
// `Opaque` is the path of an opaque URL: only controls and bytes above "~".
enum class PercentSet { Path, Query, Fragment, Userinfo, Segment, Opaque };

// Appends `text` with the bytes of `set` written as "%XX" (upper-case hex).
void percent_encode(std::string& out, std::string_view text, PercentSet set);

// "%" and two hex digits become that byte; any other "%" is copied unchanged.
std::string percent_decode(std::string_view text);

bool is_hex_digit(char c) noexcept;

}  // namespace kuv::http
