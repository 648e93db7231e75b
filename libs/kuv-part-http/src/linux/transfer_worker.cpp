#include "transfer_worker.hpp"

#include "curl_results.hpp"
#include "transfer_setup.hpp"
#include "websocket_frames.hpp"

#include <fmt/format.h>

#include <kuv/async/worker_thread.hpp>

#include <atomic>

#include <sched.h>

namespace kuv::http {

namespace {

constexpr std::chrono::milliseconds poll_timeout{1000};
// A burst of parallel transfers leaves at most this many handles waiting for reuse.
constexpr std::size_t most_idle_easies = 8;

}  // namespace

TransferWorker::TransferWorker(const CurlLibrary* library) {
    if (!library) return;
    m_multi = library->multi_init();
    if (m_multi) m_library = library;
}

TransferWorker::~TransferWorker() {
    for (CURL* easy : m_idle_easies) m_library->easy_cleanup(easy);
}

TransferWorker& TransferWorker::shared() {
    // Never destroyed: the detached worker thread uses it until the process ends.
    static auto* worker = new TransferWorker(curl_library());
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
    switch (m_commands.push(std::move(command))) {
    case WorkerSleep::Awake:
        break;
    case WorkerSleep::Parked:
        m_commands.unpark();
        break;
    case WorkerSleep::Polling:
        m_library->multi_wakeup(m_multi);
        break;
    }
}

// The worker never preempts the thread that wakes it (SCHED_BATCH). A caller
// that shares its processor then finishes handing over a request, its start
// and its first credit, before the worker runs, where a preempting worker ran
// the transfer at once, stalled it for want of the credit still to come and
// had to be woken again. An answer that arrives while the processor is busy
// waits for the running thread's turn to end. Refused, the worker keeps the
// default policy.
void TransferWorker::run() {
    const sched_param no_priority{};
    (void)::sched_setscheduler(0, SCHED_BATCH, &no_priority);
    for (;;) {
        run_pass();
        wait_for_work();
    }
}

// With no transfer libcurl has no socket and no timer to watch, so the worker
// waits on the queue alone, which a sender wakes for less than libcurl's
// wake-up costs.
void TransferWorker::wait_for_work() {
    if (m_transfers.empty()) {
        if (m_commands.begin_sleep(WorkerSleep::Parked)) m_commands.park(poll_timeout);
    } else if (m_commands.begin_sleep(WorkerSleep::Polling)) {
        m_library->multi_poll(m_multi, m_wait_set.data(), static_cast<unsigned>(m_wait_set.size()),
                              static_cast<int>(poll_timeout.count()), nullptr);
    }
    m_commands.end_sleep();
}

void TransferWorker::run_pass() {
    m_commands.take(m_taken);
    for (auto& command : m_taken) carry_out(command);
    m_taken.clear();

    int running = 0;
    m_library->multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = m_library->multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
    }
    serve_websockets();
}

void TransferWorker::carry_out(WorkerCommand& command) {
    std::visit(
        [this](auto& value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, command::Start>) start(*value.spec);
            if constexpr (std::is_same_v<Kind, command::Resume>) resume(value.id);
            if constexpr (std::is_same_v<Kind, command::Cancel>) cancel(value.id);
            if constexpr (std::is_same_v<Kind, command::Send>) send(value);
            if constexpr (std::is_same_v<Kind, command::Close>) close(value);
        },
        command);
}

void TransferWorker::start(TransferSpec& spec) {
    auto configured = configure_transfer(*m_library, m_multi, idle_easy(), spec);
    if (!configured) {
        if (spec.sink) (*spec.sink)(event::Failed{configured.error()});
        if (spec.websocket_sink) (*spec.websocket_sink)(ws_event::Error{configured.error()});
        return;
    }
    auto& state = *configured;
    m_added.emplace(state->easy, spec.id);
    m_transfers.emplace(spec.id, std::move(state));
}

// A WebSocket needs nothing more: the pass after this command watches its
// socket again.
void TransferWorker::resume(std::uint64_t id) {
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end()) return;
    auto& state = *found->second;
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

// Reset handles skip the allocation and the defaults of a fresh one; the
// connections stay with the multi handle either way.
CURL* TransferWorker::idle_easy() {
    if (m_idle_easies.empty()) return m_library->easy_init();
    CURL* easy = m_idle_easies.back();
    m_idle_easies.pop_back();
    return easy;
}

// A WebSocket's handle owns its connection, so only an HTTP transfer's is kept.
void TransferWorker::retire(std::unique_ptr<TransferState> state) {
    if (state->websocket || m_idle_easies.size() >= most_idle_easies) return;
    m_library->easy_reset(state->easy);
    m_idle_easies.push_back(std::exchange(state->easy, nullptr));
}

void TransferWorker::cancel(std::uint64_t id) {
    auto state = take(id);
    if (!state) return;
    state->deliver(event::Failed{error::Cancelled{}});
    state->sink = nullptr;
    if (state->websocket) return end_websocket(*state, ws_event::Closed{1000, {}});
    retire(std::move(state));
}

TransferState* TransferWorker::connection(std::uint64_t id) {
    const auto found = m_transfers.find(id);
    return found != m_transfers.end() && found->second->websocket ? found->second.get() : nullptr;
}

void TransferWorker::send(command::Send& send) {
    TransferState* state = connection(send.id);
    if (!state) {
        if (send.completion) std::move(send.completion)(websocket_closed_error());
        return;
    }
    state->websocket->sends.push_back({std::move(send.message), std::move(send.completion)});
    if (state->websocket->established) flush_websocket_sends(*state);
}

void TransferWorker::close(command::Close& close) {
    TransferState* state = connection(close.id);
    if (!state) return;
    state->websocket->sends.push_back({ws::Close{close.code, std::move(close.reason)}, {}});
    if (state->websocket->established) flush_websocket_sends(*state);
}

void TransferWorker::complete(CURL* easy, CURLcode result) {
    const auto found = m_added.find(easy);
    if (found == m_added.end()) return;
    auto state = take(found->second);
    if (state->websocket) return complete_upgrade(std::move(state), result);
    if (result != CURLE_OK) {
        state->deliver(event::Failed{map_curl_error(*m_library, result)});
    } else if (!state->head_delivered) {
        state->deliver(event::Failed{error::Io{"the server sent no response"}});
    } else {
        state->deliver(event::Metrics{gather_metrics(*m_library, state->easy)});
        state->deliver(event::End{});
    }
    retire(std::move(state));
}

void TransferWorker::complete_upgrade(std::unique_ptr<TransferState> state, CURLcode result) {
    if (result != CURLE_OK) return end_websocket(*state, ws_event::Error{map_curl_error(*m_library, result)});
    if (state->status != 101) {
        const auto answer = fmt::format("the server answered {} to the upgrade", state->status);
        return end_websocket(*state, ws_event::Error{error::Io{answer}});
    }
    auto& websocket = *state->websocket;
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (m_library->easy_getinfo(state->easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK) websocket.socket = socket;
    websocket.established = true;
    if (websocket.sink) (*websocket.sink)(ws_event::Open{websocket.subprotocol});
    flush_websocket_sends(*state);
    const auto id = state->id;
    m_transfers.emplace(id, std::move(state));
}

void TransferWorker::serve_websockets() {
    m_wait_set.clear();
    std::vector<std::uint64_t> ended;
    for (auto& [id, state] : m_transfers) {
        if (!state->websocket || !state->websocket->established) continue;
        flush_websocket_sends(*state);
        if (receive_websocket_messages(*state, m_receive_buffer) == Connection::Ended) {
            ended.push_back(id);
            continue;
        }
        // Without credit the socket is not watched for reading: the frames
        // waiting there would wake every wait at once.
        short events = 0;
        if (state->credit->available()) events |= CURL_WAIT_POLLIN;
        if (!state->websocket->sends.empty()) events |= CURL_WAIT_POLLOUT;
        if (state->websocket->socket != CURL_SOCKET_BAD && events != 0)
            m_wait_set.push_back(curl_waitfd{state->websocket->socket, events, 0});
    }
    for (const auto id : ended) m_transfers.erase(id);
}

}  // namespace kuv::http
