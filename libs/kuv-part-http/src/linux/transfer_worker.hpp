// The one thread, "kuv-http-curl", that drives every libcurl transfer of the
// process through one multi handle. Other threads only queue commands; the
// worker answers through each transfer's event sink.
//
// The thread starts with the first transfer, is detached and never joined.
// A multi handle is not thread-safe, so the worker makes every libcurl call
// except loading, curl_multi_init and curl_multi_wakeup (the one call libcurl
// allows from any thread). A worker made with its own library table has no
// thread at all: tests run its passes by hand.
#pragma once

#include "command_queue.hpp"
#include "transfer_state.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kuv::http {

class TransferWorker final {
public:
    // The process-wide worker, made on first use; its thread starts with the first transfer.
    static TransferWorker& shared();

    // A worker over the given library (none: every transfer is refused). Only
    // the shared one gets a thread; another is driven by its owner.
    explicit TransferWorker(const CurlLibrary* library);
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;
    // Frees the idle easy handles; the shared worker lives until the process ends.
    ~TransferWorker();

    // Null when libcurl is unusable; every transfer is then refused.
    const CurlLibrary* library() const noexcept { return m_library; }

    // Starts the thread once per process.
    void ensure_running();
    // Any thread: appends the command and wakes the worker if it sleeps.
    void enqueue(WorkerCommand command);

    static std::uint64_t next_transfer_id();

    // One pass of the worker loop: queued commands, libcurl's progress,
    // finished transfers, then the frame traffic of open WebSockets.
    void run_pass();
    // Waits (at most a second) for libcurl, a queued command or a WebSocket
    // that can take or give frames; with no transfer at all, for a command.
    void wait_for_work();

private:
    [[noreturn]] void run();
    void carry_out(WorkerCommand& command);
    void start(TransferSpec& spec);
    void resume(std::uint64_t id);
    void cancel(std::uint64_t id);
    void send(command::Send& send);
    void close(command::Close& close);
    void complete(CURL* easy, CURLcode result);
    void complete_upgrade(std::unique_ptr<TransferState> state, CURLcode result);
    void serve_websockets();
    TransferState* connection(std::uint64_t id);
    std::unique_ptr<TransferState> take(std::uint64_t id);
    CURL* idle_easy();
    void retire(std::unique_ptr<TransferState> state);

    const CurlLibrary* m_library = nullptr;
    CURLM* m_multi = nullptr;
    std::once_flag m_started;
    CommandQueue m_commands;

    // Worker thread only.
    std::vector<WorkerCommand> m_taken;     // the commands of the current pass
    std::unordered_map<std::uint64_t, std::unique_ptr<TransferState>> m_transfers;
    std::unordered_map<CURL*, std::uint64_t> m_added;
    std::vector<curl_waitfd> m_wait_set;    // WebSocket sockets of the next wait
    std::vector<CURL*> m_idle_easies;       // reset, ready for the next HTTP transfer
    std::vector<char> m_receive_buffer = std::vector<char>(65536);
};

}  // namespace kuv::http
