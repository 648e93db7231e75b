// A response: status, headers as received, Content-Length, the URL it came
// from, and its body as a stream. Dropping a response with an unread body
// cancels the transfer.
#pragma once

#include <kuv/part-http/body_stream.hpp>
#include <kuv/part-http/headers.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::http {

struct Response {
    std::uint16_t status = 0;
    Headers headers;
    std::optional<std::uint64_t> content_length;
    std::string url;
    BodyStream body;

    // The value of the first header with that name, ASCII case ignored.
    std::optional<std::string> header(std::string_view name) const { return header_value(headers, name); }
    // Gives up the head and keeps the body.
    BodyStream into_body() && { return std::move(body); }
};

}  // namespace kuv::http
