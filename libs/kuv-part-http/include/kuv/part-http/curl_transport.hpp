// The libcurl transport: every transfer of every such transport runs on one
// process-wide worker thread. libcurl is opened at run time; without it each
// transfer fails with "not supported on this platform".
//
// WebSocket needs libcurl 8.11 (curl_ws_recv, curl_ws_send and the "ws"
// protocol). With an older library, such as Debian 12's 7.88, the capability is
// clear and open_websocket answers Unsupported at once. A transport made on a
// worker of its own (the second `create`) lets tests drive transfers pass by
// pass against a scripted libcurl.
#pragma once

#include <kuv/part-http/transport.hpp>
#include <kuv/part-http/transport_config.hpp>

#include <memory>

namespace kuv::http {

class TransferWorker;
struct TransferSpec;

class CurlTransport final : public Transport {
public:
    static std::shared_ptr<CurlTransport> create(const TransportConfig& config);
    // Over a worker its owner drives instead of the process-wide one.
    static std::shared_ptr<CurlTransport> create(const TransportConfig& config, TransferWorker& worker);

    NetworkStatus network_status() override { return {}; }
    TransportCapabilities capabilities() override;
    std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) override;
    // Needs a libcurl with WebSocket support (8.11 or newer); refused otherwise.
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest request, WebSocketSink sink) override;

private:
    CurlTransport(const TransportConfig& config, TransferWorker* worker);
    // The worker that takes this transport's transfers, its thread running.
    TransferWorker& worker() const;
    // What every transfer of this transport carries; sinks and kind are the caller's.
    std::unique_ptr<TransferSpec> make_spec(PreparedRequest request, std::uint64_t id) const;

    std::optional<ClientIdentity> m_client_identity;
    std::optional<std::chrono::nanoseconds> m_request_timeout;
    std::optional<std::filesystem::path> m_ca_file;
    std::optional<std::string> m_proxy;
    TransferWorker* m_worker = nullptr;  // null: the process-wide worker
};

}  // namespace kuv::http
