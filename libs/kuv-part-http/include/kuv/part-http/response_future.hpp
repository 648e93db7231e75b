// What `Client::send` returns: the response head once it arrives, or the
// error that ended the exchange first. Poll it with the task's waker; the
// waker is called once there is something to take. Dropping the future
// before its result cancels the exchange.
//
//   auto future = client->send(http::Request(url));
//   if (auto result = future.poll(waker)) { ... *result or result->error() ... }
//
// This layer has no executor: the future is polled with an async::Waker, and
// the transport's head callback fills an async::OneshotSlot that the poll reads.
#pragma once

#include <kuv/async/oneshot_slot.hpp>
#include <kuv/part-http/error.hpp>
#include <kuv/part-http/response.hpp>

#include <expected>
#include <memory>
#include <optional>

namespace kuv::http {

using ResponseResult = std::expected<Response, Error>;
using ResponseSlot = async::OneshotSlot<ResponseResult>;

class ResponseFuture final {
public:
    ResponseFuture(std::shared_ptr<Exchange> exchange, std::shared_ptr<ResponseSlot> slot)
        : m_exchange(std::move(exchange)), m_slot(std::move(slot)) {}
    ResponseFuture(ResponseFuture&&) noexcept = default;
    ResponseFuture& operator=(ResponseFuture&&) = delete;
    ~ResponseFuture();

    // None while pending; the result once, then `Cancelled` if polled again.
    std::optional<ResponseResult> poll(const async::Waker& waker);

private:
    std::shared_ptr<Exchange> m_exchange;
    std::shared_ptr<ResponseSlot> m_slot;
    bool m_done = false;
};

}  // namespace kuv::http
