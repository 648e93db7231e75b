// Turning an unexpected response status into a `DavError`.
#pragma once

#include <kuv/part-http/response.hpp>
#include <kuv/webdav/dav_error.hpp>

#include <cstdint>
#include <expected>
#include <initializer_list>

namespace kuv::webdav {

// Passes for an accepted status; else `Redirect` for 301, 302, 303, 307 and
// 308, or `Status` with the response's Retry-After delay.
std::expected<void, DavError> check_status(const http::Response& response, std::initializer_list<std::uint16_t> accepted,
                                           DavOutcome outcome);

}  // namespace kuv::webdav
