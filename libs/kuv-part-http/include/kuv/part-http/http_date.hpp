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

}  // namespace kuv::http
