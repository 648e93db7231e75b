// HTTP dates in their three forms: IMF-fixdate ("Sun, 06 Nov 1994 08:49:37
// GMT"), RFC 850 ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6
// 08:49:37 1994"), read robustly: the weekday is not checked and blanks may
// repeat.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kuv::http {

std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text);

// The date on the system clock, whose nanosecond ticks reach only the years
// 1677 to 2262: a date beyond is held at the clock's first or last instant
// instead of wrapping around (a cookie expiring in 9999 stays for good).
std::chrono::system_clock::time_point to_system_time(std::chrono::sys_seconds date) noexcept;

}  // namespace kuv::http
