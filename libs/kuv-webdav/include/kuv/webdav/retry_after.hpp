// Retry-After values: delay seconds or an HTTP-date.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kuv::webdav {

// The delay a Retry-After text asks for, seen at `now`: decimal seconds
// (an optional "+"), or an HTTP-date (a past date gives zero); none for
// anything else or no header.
std::optional<std::chrono::nanoseconds> parse_retry_after(std::optional<std::string_view> header,
                                                          std::chrono::system_clock::time_point now);

}  // namespace kuv::webdav
