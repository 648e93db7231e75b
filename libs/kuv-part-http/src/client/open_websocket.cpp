// Opening a WebSocket connection: routed like a request, prepared, handed to
// the transport.
#include <kuv/part-http/client.hpp>

#include "client/prepare_request.hpp"

namespace kuv::http {

namespace {

// A connection refused before it reached a transport: sends fail with the
// reason, the rest does nothing.
class RefusedWebSocket final : public WebSocketHandle {
public:
    explicit RefusedWebSocket(Error reason) : m_reason(std::move(reason)) {}

    void send(WebSocketMessage, SendCompletion completion) override { confirm_open(std::move(completion)); }
    void confirm_open(SendCompletion completion) override {
        if (completion) std::move(completion)(m_reason);
    }
    void close(std::uint16_t, std::string) override {}
    void grant(std::uint32_t) override {}

private:
    Error m_reason;
};

}  // namespace

std::shared_ptr<WebSocketHandle> Client::open_websocket(Request request, WebSocketSink sink) const {
    auto resolved = resolve_for_request(request);
    auto prepared = prepare_request(*resolved, std::move(request), RequestKind::WebSocket);
    if (!prepared) {
        if (sink) (*sink)(ws_event::Error{prepared.error()});
        return std::make_shared<RefusedWebSocket>(std::move(prepared.error()));
    }
    // The transport answers Unsupported itself when it cannot do WebSocket.
    return resolved->transport()->open_websocket(std::move(*prepared), std::move(sink));
}

}  // namespace kuv::http
