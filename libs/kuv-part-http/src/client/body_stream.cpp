/*
 * Hands the chunks of a running exchange to a reader that polls, and ends the transfer when the
 * reader is done or goes away. The stream owns a reference to the exchange, and the state they
 * share is touched only under the exchange's mutex. Work that follows from a state change is
 * collected in ExchangeActions and run after the mutex is released.
 */
#include <kuv/part-http/body_stream.hpp>

#include "client/exchange.hpp"

namespace kuv::http {

BodyStream& BodyStream::operator=(BodyStream&& other) noexcept {
    // Without this test, self-assignment would abandon the stream's own transfer.
    if (this != &other) {
        release();
        m_exchange = std::move(other.m_exchange);
    }
    return *this;
}

BodyStream::~BodyStream() { release(); }

void BodyStream::release() noexcept {
    // Moving the pointer out first leaves the stream empty, so a second release, such as the one
    // in the destructor, does nothing.
    if (auto exchange = std::move(m_exchange)) abandon(*exchange);
}

BodyEvent BodyStream::poll_chunk(const async::Waker& waker) {
    if (!m_exchange) return body_event::EndOfStream{};
    const auto exchange = m_exchange;
    ExchangeActions actions;
    BodyEvent result = body_event::Pending{};
    {
        std::lock_guard lock(exchange->mutex);
        // Queued chunks go before the terminal event, so data that arrived ahead of an error is
        // still read.
        if (!exchange->chunks.empty()) {
            result = body_event::Chunk{std::move(exchange->chunks.front())};
            exchange->chunks.pop_front();
        } else if (auto terminal = std::exchange(exchange->terminal, std::nullopt)) {
            // The terminal event is handed out once. After a failure has been reported, later
            // polls find this flag and return EndOfStream.
            exchange->terminal_taken = true;
            if (auto* error = std::get_if<Error>(&*terminal)) {
                result = body_event::Failed{std::move(*error)};
            } else {
                result = body_event::EndOfStream{};
            }
        } else if (exchange->terminal_taken) {
            result = body_event::EndOfStream{};
        }
        exchange->refill_credit(actions);
        // The waker is stored under the same lock that found nothing to read, so no chunk can slip
        // in between the two unnoticed.
        if (std::holds_alternative<body_event::Pending>(result)) exchange->body_waker = waker;
    }
    actions.run();
    if (std::holds_alternative<body_event::EndOfStream>(result) || std::holds_alternative<body_event::Failed>(result)) {
        {
            std::lock_guard lock(exchange->mutex);
            // The state test lets terminate() run from here only if nothing else has finished the
            // exchange already.
            if (exchange->state != ExchangeState::Finished) {
                exchange->state = ExchangeState::Finished;
                exchange->terminate(actions);
            }
        }
        actions.run();
    }
    return result;
}

std::optional<TransferMetrics> BodyStream::take_metrics() const {
    if (!m_exchange) return std::nullopt;
    std::lock_guard lock(m_exchange->mutex);
    return m_exchange->metrics;
}

}  // namespace kuv::http
