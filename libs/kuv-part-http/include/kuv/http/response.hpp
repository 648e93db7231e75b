// The head of a response: status, headers as received, and Content-Length.
#pragma once

#include <kuv/http/headers.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::http {

struct Response {
    std::uint16_t status = 0;
    Headers headers;
    std::optional<std::uint64_t> content_length;

    // The value of the first header with that name, ASCII case ignored.
    std::optional<std::string> header(std::string_view name) const { return header_value(headers, name); }
};

}  // namespace kuv::http
