// The request of the next redirect hop, and which hops are allowed at all.
//
// A redirect from https to plain http is not followed (the 3xx becomes the
// final response) unless the target is a loopback address: following it would
// resend the request, and perhaps its credentials, in clear.
#pragma once

#include <kuv/part-http/request.hpp>
#include <kuv/part-http/url.hpp>

namespace kuv::http {

// Never from https down to plain http, except to a loopback address.
bool is_allowed_redirect(const Url& from, const Url& to);

// 301/302 turn POST into GET, 303 turns everything but HEAD into GET (without
// body); a change of origin drops the request's own credentials and cookies.
Request redirect_request(const Request& request, std::uint16_t status, const Url& from, const Url& to);

}  // namespace kuv::http
