// Reads a whole response body into memory, refusing bodies longer than a
// limit: past it the transfer is cancelled and the result is `BodyTooLarge`.
//
//   http::BufferedBody buffered(std::move(response).into_body(), limit, response.content_length);
//   if (auto result = buffered.poll(waker)) { ... }
#pragma once

#include <kuv/part-http/body_stream.hpp>

#include <expected>
#include <optional>

namespace kuv::http {

class BufferedBody final {
public:
    // A declared length above the limit fails at the first poll without reading.
    BufferedBody(BodyStream body, std::uint64_t limit, std::optional<std::uint64_t> declared_length = std::nullopt);

    // None while more is to come; then the body or its error, once.
    std::optional<std::expected<Bytes, Error>> poll(const async::Waker& waker);

private:
    std::optional<std::expected<Bytes, Error>> fail(Error error);

    BodyStream m_body;
    std::uint64_t m_limit;
    std::optional<std::uint64_t> m_declared_length;
    Bytes m_bytes;
};

}  // namespace kuv::http
