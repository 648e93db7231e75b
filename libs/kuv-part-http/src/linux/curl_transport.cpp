#include <kuv/http/curl_transport.hpp>

#include "transfer_worker.hpp"

namespace kuv::http {

namespace {

// The handle of a transfer the worker took on; one refused at once has no worker.
class CurlTransferHandle final : public TransferHandle {
public:
    CurlTransferHandle(std::uint64_t id, TransferWorker* worker) : m_id(id), m_worker(worker) {}

    void grant(std::uint32_t count) override {
        if (m_worker) m_worker->enqueue(command::Grant{m_id, count});
    }
    // This transport never asks a question.
    void answer_prompt(QueryReply, std::uint64_t) override {}
    void cancel() override {
        if (m_worker) m_worker->enqueue(command::Cancel{m_id});
    }

private:
    std::uint64_t m_id;
    TransferWorker* m_worker;
};

// A connection refused at once: sends fail, the rest does nothing.
class RefusedWebSocket final : public WebSocketHandle {
public:
    void send(WebSocketMessage, SendCompletion completion) override { std::move(completion)(error::Unsupported{}); }
    void confirm_open(SendCompletion completion) override { std::move(completion)(error::Unsupported{}); }
    void close(std::uint16_t, std::string) override {}
    void grant(std::uint32_t) override {}
};

}  // namespace

std::shared_ptr<CurlTransport> CurlTransport::create(const TransportConfig& config) {
    return std::shared_ptr<CurlTransport>(new CurlTransport(config));
}

CurlTransport::CurlTransport(const TransportConfig& config)
    : m_client_identity(config.client_identity), m_request_timeout(config.request_timeout), m_ca_file(config.ca_file) {}

TransportCapabilities CurlTransport::capabilities() {
    const CurlLibrary* library = curl_library();
    return library ? library->capabilities : TransportCapabilities{};
}

std::shared_ptr<TransferHandle> CurlTransport::start(PreparedRequest request, EventSink sink) {
    auto& worker = TransferWorker::shared();
    if (!worker.library()) {
        if (sink) (*sink)(event::Failed{error::Unsupported{}});
        return std::make_shared<CurlTransferHandle>(0, nullptr);
    }
    worker.ensure_running();
    const auto id = TransferWorker::next_transfer_id();
    auto spec = std::make_unique<TransferSpec>(
        TransferSpec{std::move(request), m_client_identity, m_request_timeout, m_ca_file, id, std::move(sink)});
    worker.enqueue(command::Start{std::move(spec)});
    return std::make_shared<CurlTransferHandle>(id, &worker);
}

std::shared_ptr<WebSocketHandle> CurlTransport::open_websocket(PreparedRequest, WebSocketSink sink) {
    // Frame traffic needs libcurl 8.11's WebSocket functions; without them
    // every opening is refused.
    if (sink) (*sink)(ws_event::Error{error::Unsupported{}});
    return std::make_shared<RefusedWebSocket>();
}

}  // namespace kuv::http
