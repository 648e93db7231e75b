// A transport wrapper that enters every transfer and WebSocket into an
// activity log and keeps its byte counts and outcome up to date from the
// events, passing every call and event on unchanged.
#pragma once

#include <kuv/part-http/activity_log.hpp>
#include <kuv/part-http/transport.hpp>

namespace kuv::http {

class RecordingTransport final : public Transport {
public:
    RecordingTransport(std::shared_ptr<Transport> inner, std::shared_ptr<ActivityLog> log, bool simulated);

    NetworkStatus network_status() override { return m_inner->network_status(); }
    TransportCapabilities capabilities() override { return m_inner->capabilities(); }
    std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) override;
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest request, WebSocketSink sink) override;
    std::vector<std::string> reserved_list() override { return m_inner->reserved_list(); }
    void reserved_hook_a() override { m_inner->reserved_hook_a(); }
    void reserved_hook_b() override { m_inner->reserved_hook_b(); }

    const std::shared_ptr<Transport>& inner() const noexcept { return m_inner; }
    bool is_simulated() const noexcept { return m_simulated; }

private:
    std::shared_ptr<Transport> m_inner;
    std::shared_ptr<ActivityLog> m_log;
    bool m_simulated;
};

}  // namespace kuv::http
