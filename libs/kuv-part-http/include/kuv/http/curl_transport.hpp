// The libcurl transport: every transfer of every such transport runs on one
// process-wide worker thread. libcurl is opened at run time; without it each
// transfer fails with "not supported on this platform".
#pragma once

#include <kuv/http/transport.hpp>
#include <kuv/http/transport_config.hpp>

#include <memory>

namespace kuv::http {

class CurlTransport final : public Transport {
public:
    static std::shared_ptr<CurlTransport> create(const TransportConfig& config);

    NetworkStatus network_status() override { return {}; }
    TransportCapabilities capabilities() override;
    std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) override;
    // Needs a libcurl with WebSocket support (8.11 or newer); refused otherwise.
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest request, WebSocketSink sink) override;

private:
    explicit CurlTransport(const TransportConfig& config);

    std::optional<ClientIdentity> m_client_identity;
    std::optional<std::chrono::nanoseconds> m_request_timeout;
    std::optional<std::filesystem::path> m_ca_file;
};

}  // namespace kuv::http
