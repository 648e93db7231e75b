// One request line of the automation connection: {"token": ..., "step": ...}
// or ["token", step]. Members other than "token" and "step" are ignored.
//
//   auto request = kuv::script::Request::from_json(R"({"token":"t","step":{"op":"wait_idle"}})");
//   if (!request) answer("bad request: " + request.error());
//
// A refused line gives one message ending in " at line 1 column N", N being
// the byte offset where the fault was found.
//
// Request lines and parsed values go through the same record reader, so both
// give the same messages; the line reader adds the position.
#pragma once

#include <kuv/script-protocol/step.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace kuv::script {

struct Request {
    std::string token;
    Step step;

    // Reads a whole line (without its line feed); arrays and objects nest at
    // most 127 levels.
    static std::expected<Request, std::string> from_json(std::string_view line);
};

} // namespace kuv::script
