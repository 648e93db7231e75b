// The body of a response, read chunk by chunk. Each poll takes one chunk,
// reports the end (or the transfer's error, once), or keeps the waker and
// answers `Pending`; the transfer is paced so that at most four chunks are
// granted or queued at a time. Dropping the stream before its end cancels the
// transfer.
#pragma once

#include <kuv/async/oneshot_slot.hpp>
#include <kuv/part-http/transport.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace kuv::http {

class Exchange;

namespace body_event {
struct Chunk {
    Bytes bytes;
};
struct EndOfStream {};
struct Pending {};
struct Failed {
    Error error;
};
}  // namespace body_event
using BodyEvent = std::variant<body_event::Chunk, body_event::EndOfStream, body_event::Pending, body_event::Failed>;

class BodyStream final {
public:
    // A stream that is already at its end.
    BodyStream() = default;
    explicit BodyStream(std::shared_ptr<Exchange> exchange) : m_exchange(std::move(exchange)) {}
    BodyStream(BodyStream&&) noexcept = default;
    BodyStream& operator=(BodyStream&& other) noexcept;
    ~BodyStream();

    BodyEvent poll_chunk(const async::Waker& waker);
    // The transport's figures for the last transfer; none before it gave any.
    std::optional<TransferMetrics> take_metrics() const;

private:
    void release() noexcept;

    std::shared_ptr<Exchange> m_exchange;
};

}  // namespace kuv::http
