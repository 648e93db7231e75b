/*
 * Wraps another Transport and notes in an ActivityLog what passes through it, while forwarding
 * calls and events. Each transfer or WebSocket gets one record, shared by two observers: a sink
 * wrapped around the caller's, which sees events coming in, and a handle wrapped around the inner
 * one, which sees the caller's actions. The sink updates the record first and then passes the
 * event on, so the record is current when the caller hears of it. The record lives as long as
 * either of them holds it.
 */
#include <kuv/part-http/recording_transport.hpp>

#include <kuv/base/overloaded.hpp>

namespace kuv::http {
namespace {

class RecordingHandle final : public TransferHandle {
public:
    RecordingHandle(std::shared_ptr<TransferHandle> inner, std::shared_ptr<TransferRecord> record)
        : m_inner(std::move(inner)), m_record(std::move(record)) {}

    void grant(std::uint32_t count) override { m_inner->grant(count); }
    void answer_prompt(QueryReply reply, std::uint64_t token) override { m_inner->answer_prompt(std::move(reply), token); }
    void cancel() override {
        // The record is closed before the inner handle is told, so an event that the inner
        // transport sends in answer to the cancel reaches the record only after "cancelled".
        m_record->finish("cancelled");
        m_inner->cancel();
    }

private:
    std::shared_ptr<TransferHandle> m_inner;
    std::shared_ptr<TransferRecord> m_record;
};

class RecordingWebSocketHandle final : public WebSocketHandle {
public:
    RecordingWebSocketHandle(std::shared_ptr<WebSocketHandle> inner, std::shared_ptr<TransferRecord> record)
        : m_inner(std::move(inner)), m_record(std::move(record)) {}

    void send(WebSocketMessage message, SendCompletion completion) override {
        // Measured before the message is moved into the inner handle, as it cannot be read
        // afterwards.
        const auto length = payload_length(message);
        m_inner->send(std::move(message), [record = m_record, length,
                                           completion = std::move(completion)](std::optional<Error> error) mutable {
            // Sent bytes count only once the inner handle reports success; a failed send adds
            // nothing. The first argument of add_bytes is bytes sent, the second bytes received.
            if (!error) record->add_bytes(length, 0);
            std::move(completion)(std::move(error));
        });
    }
    void confirm_open(SendCompletion completion) override { m_inner->confirm_open(std::move(completion)); }
    void close(std::uint16_t code, std::string reason) override {
        // Closing from this side ends the record without an error at once, not when the Closed
        // event arrives.
        m_record->finish(std::nullopt);
        m_inner->close(code, std::move(reason));
    }
    void grant(std::uint32_t count) override { m_inner->grant(count); }

private:
    std::shared_ptr<WebSocketHandle> m_inner;
    std::shared_ptr<TransferRecord> m_record;
};

}  // namespace

RecordingTransport::RecordingTransport(std::shared_ptr<Transport> inner, std::shared_ptr<ActivityLog> log,
                                       bool simulated)
    : m_inner(std::move(inner)), m_log(std::move(log)), m_simulated(simulated) {}

std::shared_ptr<TransferHandle> RecordingTransport::start(PreparedRequest request, EventSink sink) {
    auto record = m_log->register_transfer(request.method, request.url, m_simulated);
    // A transport that reports upload progress itself counts the body there.
    const std::uint64_t head_length = m_inner->capabilities().has(TransportCapabilities::reports_upload_progress) ? 0 : request.body_length();
    // The lambda holds the record and the caller's sink by shared pointer, so both outlive this
    // call for as long as the inner transport keeps the sink. Event kinds without a handler of
    // their own leave the record alone and are still forwarded.
    auto recording_sink = std::make_shared<const std::function<void(TransportEvent)>>(
        [record, head_length, sink = std::move(sink)](TransportEvent event) {
            std::visit(kuv::Overloaded{
                           [&](const event::Head&) { record->raise_bytes_sent(head_length); },
                           [&](const event::Chunk& chunk) { record->add_bytes(0, chunk.bytes.size()); },
                           [&](const event::UploadProgress& progress) { record->raise_bytes_sent(progress.sent); },
                           [&](const event::End&) { record->finish(std::nullopt); },
                           [&](const event::Failed& failed) { record->finish(failed.error.to_string()); },
                           [](const auto&) {},
                       },
                       event);
            (*sink)(std::move(event));
        });
    auto inner = m_inner->start(std::move(request), std::move(recording_sink));
    return std::make_shared<RecordingHandle>(std::move(inner), std::move(record));
}

std::shared_ptr<WebSocketHandle> RecordingTransport::open_websocket(PreparedRequest request, WebSocketSink sink) {
    auto record = m_log->register_transfer(request.method, request.url, m_simulated);
    // Same scheme as in start, but every event kind is named: a new kind in the variant would fail
    // to compile here until someone decides how to record it. Only received messages add bytes
    // here; sent ones are counted by the handle.
    auto recording_sink = std::make_shared<const std::function<void(WebSocketEvent)>>(
        [record, sink = std::move(sink)](WebSocketEvent event) {
            std::visit(kuv::Overloaded{
                           [&](const ws_event::Message& message) {
                               record->add_bytes(0, payload_length(message.message));
                           },
                           [&](const ws_event::Closed&) { record->finish(std::nullopt); },
                           [&](const ws_event::Error& error) { record->finish(error.error.to_string()); },
                           [](const ws_event::Open&) {},
                       },
                       event);
            (*sink)(std::move(event));
        });
    auto inner = m_inner->open_websocket(std::move(request), std::move(recording_sink));
    return std::make_shared<RecordingWebSocketHandle>(std::move(inner), std::move(record));
}

}  // namespace kuv::http
