// Turning a request into what a transport carries: URL checked and
// normalised, network permission checked, headers assembled (client
// defaults, the request's own, cookies, multipart type), body made readable
// from the transport's thread.
//
// A header name or value, or a multipart part's name, filename or content
// type, that holds CR, LF or NUL is refused with Io before anything is sent:
// such a byte would let outside text add lines to the request head.
//
// A WebSocket opening takes "ws:" and "wss:" URLs and no body; an exchange
// takes "http:" and "https:" URLs.
#pragma once

#include <kuv/part-http/client.hpp>

#include <expected>

namespace kuv::http {

enum class RequestKind { Exchange, WebSocket };

std::expected<PreparedRequest, Error> prepare_request(const Client& client, Request request,
                                                      RequestKind kind = RequestKind::Exchange);

}  // namespace kuv::http
