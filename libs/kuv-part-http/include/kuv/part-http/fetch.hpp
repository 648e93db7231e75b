// A whole answer in memory: the head, then the body read up to a limit.
// Any status is an answer; only a failed transfer (or a body past the limit)
// is an error. HEAD requests and statuses 204 and 304 carry no body.
//
//   http::Fetch fetch(*http::Client::global(), http::Request(url), 512 * 1024);
//   if (auto result = fetch.poll(waker)) { ... result->status() ... result->body ... }
#pragma once

#include <kuv/async/pollable.hpp>
#include <kuv/part-http/buffered_body.hpp>
#include <kuv/part-http/response.hpp>
#include <kuv/part-http/response_future.hpp>

#include <expected>
#include <optional>

namespace kuv::http {

class Client;

struct FetchedResponse {
    Response head;  // its body stream has been read into `body`
    Bytes body;

    std::uint16_t status() const noexcept { return head.status; }
    std::optional<std::string> header(std::string_view name) const { return head.header(name); }
};

using FetchResult = std::expected<FetchedResponse, Error>;

class Fetch final : public async::Pollable<FetchResult> {
public:
    Fetch(const Client& client, Request request, std::uint64_t body_limit);

    // None while the head or the body is on its way; then the answer or the error, once.
    std::optional<FetchResult> poll(const async::Waker& waker) override;

private:
    bool m_bodiless;
    std::uint64_t m_limit;
    std::optional<ResponseFuture> m_head;
    std::optional<Response> m_response;
    std::optional<BufferedBody> m_body;
};

}  // namespace kuv::http
