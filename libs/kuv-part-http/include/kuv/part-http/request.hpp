// The request record that callers build and hand to the client by value.
//
//   auto request = http::Request("https://example.org/a", http::Method::Get)
//                      .header("Accept", "application/json")
//                      .basic_auth(user, password)
//                      .conditional(stored_validators);
//
// Builders take the request as an rvalue and return it, so calls chain; none
// fails and none examines names or values.
//
// The byte body's builder is `bytes_body`: the record has a field `body`, and
// a C++ class cannot also have a member function of that name.
#pragma once

#include <kuv/base/secret.hpp>
#include <kuv/part-http/headers.hpp>
#include <kuv/part-http/method.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kuv::http {

struct Validators;

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// A source of request-body bytes that the transport reads in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills the front of `buffer`; returns the count read, 0 at the end.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

// Receives the request-body bytes sent so far and the total when known; may
// be called on a transport's thread.
using ProgressCallback = std::function<void(std::uint64_t sent, std::optional<std::uint64_t> total)>;

namespace body {
struct Empty {};
struct Shared {
    SharedBytes bytes;
};
struct File {
    std::filesystem::path path;
};
struct Stream {
    std::shared_ptr<ByteSource> source;
    std::optional<std::uint64_t> length;
};
struct FormPart {
    std::variant<Bytes, std::filesystem::path> content;
    std::string name;
    std::optional<std::string> filename;
    std::optional<std::string> content_type;
};
struct Multipart {
    std::vector<FormPart> parts;
    std::string boundary;
};
}  // namespace body

using Body = std::variant<body::Empty, body::Shared, body::File, body::Stream, body::Multipart>;

struct Request {
    std::string url;
    Method method = Method::Get;
    Headers headers;
    std::vector<std::string> protocols;  // WebSocket subprotocols
    Body body;
    // Inactivity limit: connecting, and any stretch without progress.
    std::optional<std::chrono::nanoseconds> timeout;
    // Limit on the whole exchange, redirects and authentication included.
    std::optional<std::chrono::nanoseconds> deadline;
    std::shared_ptr<const ProgressCallback> progress;
    // Carried unchanged to the transport, which gives them their meaning;
    // the libcurl transport reads neither.
    std::uint32_t transport_option = 0;
    bool allow_expensive = true;
    bool allow_constrained = true;
    std::uint8_t request_flag = 0;

    Request() = default;
    explicit Request(std::string url, Method method = Method::Get) : url(std::move(url)), method(method) {}

    Request header(std::string name, std::string value) &&;
    Request basic_auth(std::string_view user, const Secret& password) &&;
    Request bearer_auth(std::string_view token) &&;
    // The body shares the vector; nothing is copied.
    Request bytes_body(Bytes bytes) &&;
    Request file_body(std::filesystem::path path) &&;
    Request progress_callback(ProgressCallback callback) &&;
    // For GET and HEAD: replaces If-None-Match and If-Modified-Since with the
    // usable stored validators; other methods are left unchanged.
    Request conditional(const Validators& validators) &&;
};

}  // namespace kuv::http
