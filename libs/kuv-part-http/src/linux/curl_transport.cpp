/*
 * Offers the transport interface on top of a worker: `start` and `open_websocket` pack a request
 * into a spec, queue it and return a handle without waiting for the transfer. The handle keeps the
 * transfer's id, the worker and a credit object it shares with the spec, and its calls become
 * commands that name the transfer by that id. When libcurl or its WebSocket support is missing,
 * the sink hears of the refusal before the call returns, and the handle gets neither worker nor
 * credit.
 */
#include <kuv/part-http/curl_transport.hpp>

#include "transfer_worker.hpp"

namespace kuv::http {

namespace {

// The handle of a transfer the worker took on; one refused at once has no worker.
class CurlTransferHandle final : public TransferHandle {
public:
    CurlTransferHandle(std::uint64_t id, TransferWorker* worker, std::shared_ptr<TransferCredit> credit)
        : m_id(id), m_worker(worker), m_credit(std::move(credit)) {}

    void grant(std::uint32_t count) override {
        // The credit is null when the worker is, so the worker is tested first. Credit is added
        // here on the caller's thread, and a command is queued only when `TransferCredit::grant`
        // answers true.
        if (m_worker && m_credit->grant(count)) m_worker->enqueue(command::Resume{m_id});
    }
    // This transport never asks a question.
    void answer_prompt(QueryReply, std::uint64_t) override {}
    void cancel() override {
        if (m_worker) m_worker->enqueue(command::Cancel{m_id});
    }

private:
    std::uint64_t m_id;
    TransferWorker* m_worker;
    std::shared_ptr<TransferCredit> m_credit;
};

// A connection on the worker; one refused at once has no worker, so its sends
// fail and the rest does nothing. Releasing the handle leaves the connection
// to the peer: only a close frame or the network ends it.
class CurlWebSocketHandle final : public WebSocketHandle {
public:
    CurlWebSocketHandle(std::uint64_t id, TransferWorker* worker, std::shared_ptr<TransferCredit> credit)
        : m_id(id), m_worker(worker), m_credit(std::move(credit)) {}

    void send(WebSocketMessage message, SendCompletion completion) override {
        if (m_worker) return m_worker->enqueue(command::Send{m_id, std::move(message), std::move(completion)});
        // Runs on the caller's thread, before `send` returns.
        if (completion) std::move(completion)(error::Unsupported{});
    }
    // Not supported with a worker either: the completion gets the error at once.
    void confirm_open(SendCompletion completion) override {
        if (completion) std::move(completion)(error::Unsupported{});
    }
    void close(std::uint16_t code, std::string reason) override {
        if (m_worker) m_worker->enqueue(command::Close{m_id, code, std::move(reason)});
    }
    // The worker looks at the socket again whenever credit comes.
    void grant(std::uint32_t count) override {
        if (!m_worker) return;
        // The credit is added before the command is queued, so the worker finds it when it handles
        // the `Resume`. The answer is not used: here each grant queues a command.
        m_credit->grant(count);
        m_worker->enqueue(command::Resume{m_id});
    }

private:
    std::uint64_t m_id;
    TransferWorker* m_worker;
    std::shared_ptr<TransferCredit> m_credit;
};

}  // namespace

// The null worker stands for the shared one, which `worker()` looks up when a transfer starts, so
// creating a transport starts nothing.
std::shared_ptr<CurlTransport> CurlTransport::create(const TransportConfig& config) {
    return std::shared_ptr<CurlTransport>(new CurlTransport(config, nullptr));
}

// The transport and its handles keep a plain pointer to `worker`, so it must outlive them all.
std::shared_ptr<CurlTransport> CurlTransport::create(const TransportConfig& config, TransferWorker& worker) {
    return std::shared_ptr<CurlTransport>(new CurlTransport(config, &worker));
}

CurlTransport::CurlTransport(const TransportConfig& config, TransferWorker* worker)
    : m_client_identity(config.client_identity),
      m_request_timeout(config.request_timeout),
      m_ca_file(config.ca_file),
      m_proxy(config.proxy),
      m_worker(worker) {}

// A worker given at creation is returned as it is; starting it is up to whoever made it. The
// shared one is started only when libcurl could be loaded, so callers must check `library()`
// before they queue a command.
TransferWorker& CurlTransport::worker() const {
    if (m_worker) return *m_worker;
    auto& shared = TransferWorker::shared();
    if (shared.library()) shared.ensure_running();
    return shared;
}

std::unique_ptr<TransferSpec> CurlTransport::make_spec(PreparedRequest request, std::uint64_t id) const {
    auto spec = std::make_unique<TransferSpec>();
    spec->request = std::move(request);
    spec->client_identity = m_client_identity;
    spec->ca_file = m_ca_file;
    spec->proxy = m_proxy;
    spec->id = id;
    spec->credit = std::make_shared<TransferCredit>();
    return spec;
}

TransportCapabilities CurlTransport::capabilities() {
    // Without a worker of its own the transport asks the library table directly, so a mere
    // question about capabilities does not start the shared worker.
    const CurlLibrary* library = m_worker ? m_worker->library() : curl_library();
    return library ? library->capabilities : TransportCapabilities{};
}

std::shared_ptr<TransferHandle> CurlTransport::start(PreparedRequest request, EventSink sink) {
    auto& worker = this->worker();
    if (!worker.library()) {
        if (sink) (*sink)(event::Failed{error::Unsupported{}});
        return std::make_shared<CurlTransferHandle>(0, nullptr, nullptr);
    }
    const auto id = TransferWorker::next_transfer_id();
    auto spec = make_spec(std::move(request), id);
    spec->total_timeout = m_request_timeout;
    spec->sink = std::move(sink);
    // Copied before the spec moves into the command, as `spec` is null afterwards. Handle and spec
    // now share one credit object, through which `grant` reaches the transfer.
    auto credit = spec->credit;
    worker.enqueue(command::Start{std::move(spec)});
    return std::make_shared<CurlTransferHandle>(id, &worker, std::move(credit));
}

std::shared_ptr<WebSocketHandle> CurlTransport::open_websocket(PreparedRequest request, WebSocketSink sink) {
    auto& worker = this->worker();
    if (!worker.library() || !worker.library()->capabilities.has(TransportCapabilities::websocket)) {
        if (sink) (*sink)(ws_event::Error{error::Unsupported{}});
        return std::make_shared<CurlWebSocketHandle>(0, nullptr, nullptr);
    }
    const auto id = TransferWorker::next_transfer_id();
    auto spec = make_spec(std::move(request), id);
    // The request timeout is not put into this spec, so it does not limit how long the connection
    // may last.
    spec->websocket_sink = std::move(sink);
    spec->kind = TransferKind::WebSocket;
    auto credit = spec->credit;
    worker.enqueue(command::Start{std::move(spec)});
    return std::make_shared<CurlWebSocketHandle>(id, &worker, std::move(credit));
}

}  // namespace kuv::http
