// Turning a request into what a transport carries: URL checked and
// normalised, network permission checked, headers assembled (client
// defaults, the request's own, cookies, multipart type), body made readable
// from the transport's thread.
#pragma once

#include <kuv/part-http/client.hpp>

#include <expected>

namespace kuv::http {

std::expected<PreparedRequest, Error> prepare_request(const Client& client, Request request);

}  // namespace kuv::http
