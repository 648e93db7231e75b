#include "transfer_worker.hpp"

#include "curl_results.hpp"
#include "transfer_setup.hpp"

#include <kuv/async/worker_thread.hpp>

#include <atomic>

namespace kuv::http {

namespace {

constexpr int poll_timeout_ms = 1000;

}  // namespace

TransferWorker::TransferWorker() {
    const CurlLibrary* library = curl_library();
    if (!library) return;
    m_multi = library->multi_init();
    if (m_multi) m_library = library;
}

TransferWorker& TransferWorker::shared() {
    // Never destroyed: the detached worker thread uses it until the process ends.
    static auto* worker = new TransferWorker;
    return *worker;
}

std::uint64_t TransferWorker::next_transfer_id() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void TransferWorker::ensure_running() {
    // Should the thread not start, queued commands wait unprocessed; there is
    // nobody to tell at this point.
    std::call_once(m_started, [this] { (void)async::start_worker_thread("kuv-http-curl", [this] { run(); }); });
}

void TransferWorker::enqueue(WorkerCommand command) {
    {
        std::lock_guard lock(m_queue_mutex);
        m_queue.push_back(std::move(command));
    }
    m_library->multi_wakeup(m_multi);
}

void TransferWorker::run() {
    bool first = true;
    for (;;) {
        if (!first) m_library->multi_poll(m_multi, nullptr, 0, poll_timeout_ms, nullptr);
        first = false;
        run_pass();
    }
}

void TransferWorker::run_pass() {
    std::vector<WorkerCommand> commands;
    {
        std::lock_guard lock(m_queue_mutex);
        commands.swap(m_queue);
    }
    for (auto& command : commands) carry_out(command);

    int running = 0;
    m_library->multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = m_library->multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
    }
}

void TransferWorker::carry_out(WorkerCommand& command) {
    std::visit(
        [this](auto& value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, command::Start>) start(*value.spec);
            if constexpr (std::is_same_v<Kind, command::Grant>) grant(value);
            if constexpr (std::is_same_v<Kind, command::Cancel>) cancel(value.id);
        },
        command);
}

void TransferWorker::start(TransferSpec& spec) {
    auto configured = configure_transfer(*m_library, m_multi, spec);
    if (!configured) {
        if (spec.sink) (*spec.sink)(event::Failed{std::move(configured.error())});
        return;
    }
    auto& state = *configured;
    m_added.emplace(state->easy, spec.id);
    m_transfers.emplace(spec.id, std::move(state));
}

void TransferWorker::grant(const command::Grant& grant) {
    const auto found = m_transfers.find(grant.id);
    if (found == m_transfers.end()) return;
    auto& state = *found->second;
    state.credit += grant.count;
    if (state.paused) {
        state.paused = false;
        m_library->easy_pause(state.easy, CURLPAUSE_CONT);
    }
}

std::unique_ptr<TransferState> TransferWorker::take(std::uint64_t id) {
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end()) return nullptr;
    auto state = std::move(found->second);
    m_transfers.erase(found);
    if (state->added) {
        m_added.erase(state->easy);
        m_library->multi_remove_handle(m_multi, state->easy);
        state->added = false;
    }
    return state;
}

void TransferWorker::cancel(std::uint64_t id) {
    if (auto state = take(id)) state->deliver(event::Failed{error::Cancelled{}});
}

void TransferWorker::complete(CURL* easy, CURLcode result) {
    const auto found = m_added.find(easy);
    if (found == m_added.end()) return;
    const auto state = take(found->second);
    if (result != CURLE_OK) {
        state->deliver(event::Failed{map_curl_error(*m_library, result)});
    } else if (!state->head_delivered) {
        state->deliver(event::Failed{error::Io{"the server sent no response"}});
    } else {
        state->deliver(event::Metrics{gather_metrics(*m_library, state->easy)});
        state->deliver(event::End{});
    }
}

}  // namespace kuv::http
