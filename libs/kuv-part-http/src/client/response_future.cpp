/*
 * Hands the result of an exchange to a polling task through a oneshot slot, and abandons the
 * exchange if the future is destroyed before poll has delivered an outcome.
 */
#include <kuv/part-http/response_future.hpp>

#include "client/exchange.hpp"

namespace kuv::http {

ResponseFuture::~ResponseFuture() {
    if (!m_done && m_exchange) abandon(*m_exchange);
}

std::optional<ResponseResult> ResponseFuture::poll(const async::Waker& waker) {
    auto polled = m_slot->poll(waker);
    if (std::holds_alternative<async::Pending>(polled)) return std::nullopt;
    m_done = true;
    if (auto* result = std::get_if<ResponseResult>(&polled)) return std::move(*result);
    // Neither pending nor a result: the slot will bring none, so the caller gets Cancelled.
    return std::unexpected(Error(error::Cancelled{}));
}

}  // namespace kuv::http
