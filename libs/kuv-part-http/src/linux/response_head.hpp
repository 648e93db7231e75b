// Reading a response head from the lines libcurl hands over.
//
// Bytes from libcurl (header lines, URLs, error texts) are not trusted to be
// UTF-8: broken sequences become U+FFFD through kuv::utf8::lossy.
#pragma once

#include <kuv/part-http/headers.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv::http {

// A status line ("HTTP/1.1 200 OK"): its status, 0 when missing or not a
// number; none for a line that is no status line.
std::optional<std::uint16_t> status_of_line(std::string_view line);

// A header line split at its first colon, both sides trimmed and made valid
// UTF-8; none without a colon.
std::optional<Header> header_of_line(std::string_view line);

// The body length the headers announce: none when a content coding other
// than identity applies or Content-Length is missing or malformed.
std::optional<std::uint64_t> announced_length(const Headers& headers);

// Whole milliseconds, limited to the largest signed 64-bit value.
std::int64_t whole_milliseconds(std::chrono::nanoseconds duration);

}  // namespace kuv::http
