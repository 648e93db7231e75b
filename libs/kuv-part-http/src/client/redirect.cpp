/*
 * Decides whether a redirect may be followed and derives the next request from a copy of the
 * current one, leaving the original untouched.
 */
#include "client/redirect.hpp"

namespace kuv::http {

bool is_allowed_redirect(const Url& from, const Url& to) {
    return !(from.scheme == "https" && to.scheme == "http") || to.is_loopback_address();
}

Request redirect_request(const Request& request, std::uint16_t status, const Url& from, const Url& to) {
    Request next = request;
    next.url = to.serialize();
    // Other cases, such as 307, 308 or a PUT answered with 301, keep method and body. Once the
    // body is dropped, the headers describing it must go too.
    const bool to_get = ((status == 301 || status == 302) && request.method == Method::Post) ||
                        (status == 303 && request.method != Method::Head);
    if (to_get) {
        next.method = Method::Get;
        next.body = body::Empty{};
        for (const auto name : {"content-length", "content-type"}) remove_headers(next.headers, name);
    }
    if (from.origin() != to.origin())
        for (const auto name : {"cookie", "authorization", "proxy-authorization"}) remove_headers(next.headers, name);
    return next;
}

}  // namespace kuv::http
