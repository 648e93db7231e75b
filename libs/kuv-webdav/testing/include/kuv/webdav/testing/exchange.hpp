// One request sent over a transport with the test thread blocked until the
// whole answer is there: the peer tests' way to talk to a server beside the
// code under test.
#pragma once

#include <kuv/part-http/headers.hpp>
#include <kuv/part-http/transport.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::webdav::testing {

struct Reply {
    std::uint16_t status = 0;
    http::Headers headers;
    std::string body;
    std::optional<std::string> header(std::string_view name) const { return http::header_value(headers, name); }
};

// The whole answer; none when the transfer failed or took more than 30 s.
std::optional<Reply> exchange(http::Transport& transport, std::string method, std::string url,
                              http::Headers headers = {}, std::string body = {});

}  // namespace kuv::webdav::testing
