/*
 * Turns a response status into success or a typed error that also records whether the request may
 * have taken effect. The accepted list is consulted first, so it overrides every later case, and
 * an empty list always gives an error.
 */
#include <kuv/webdav/status_check.hpp>

#include <kuv/webdav/retry_after.hpp>

#include <algorithm>

namespace kuv::webdav {

std::expected<void, DavError> check_status(const http::Response& response, std::initializer_list<std::uint16_t> accepted,
                                           DavOutcome outcome) {
    if (std::find(accepted.begin(), accepted.end(), response.status) != accepted.end()) return {};
    switch (response.status) {
    // Only these five count as redirects; a 304 that was not accepted becomes a plain `Status`.
    case 301:
    case 302:
    case 303:
    case 307:
    case 308: return std::unexpected(DavError(dav_error::Redirect{response.status, outcome}));
    default: break;
    }
    auto retry_after = response.header("retry-after");
    // The wait is worked out against the current time, so an HTTP date becomes a duration measured
    // from this moment.
    return std::unexpected(DavError(dav_error::Status{
        response.status,
        parse_retry_after(retry_after ? std::optional<std::string_view>(*retry_after) : std::nullopt,
                          std::chrono::system_clock::now()),
        outcome}));
}

}  // namespace kuv::webdav
