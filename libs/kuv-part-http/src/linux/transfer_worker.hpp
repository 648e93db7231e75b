// The one thread, "kuv-http-curl", that drives every libcurl transfer of the
// process through one multi handle. Other threads only queue commands; the
// worker answers through each transfer's event sink.
#pragma once

#include "transfer_state.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kuv::http {

namespace command {
struct Start {
    std::unique_ptr<TransferSpec> spec;
};
struct Grant {
    std::uint64_t id;
    std::uint32_t count;
};
struct Cancel {
    std::uint64_t id;
};
}  // namespace command
using WorkerCommand = std::variant<command::Start, command::Grant, command::Cancel>;

class TransferWorker final {
public:
    // The process-wide worker, made on first use; its thread starts with the first transfer.
    static TransferWorker& shared();

    // Null when libcurl is unusable; every transfer is then refused.
    const CurlLibrary* library() const noexcept { return m_library; }

    // Starts the thread once per process.
    void ensure_running();
    // Any thread: appends the command and wakes the worker.
    void enqueue(WorkerCommand command);

    static std::uint64_t next_transfer_id();

private:
    TransferWorker();
    [[noreturn]] void run();
    void run_pass();
    void carry_out(WorkerCommand& command);
    void start(TransferSpec& spec);
    void grant(const command::Grant& grant);
    void cancel(std::uint64_t id);
    void complete(CURL* easy, CURLcode result);
    std::unique_ptr<TransferState> take(std::uint64_t id);

    const CurlLibrary* m_library = nullptr;
    CURLM* m_multi = nullptr;
    std::once_flag m_started;
    std::mutex m_queue_mutex;
    std::vector<WorkerCommand> m_queue;

    // Worker thread only.
    std::unordered_map<std::uint64_t, std::unique_ptr<TransferState>> m_transfers;
    std::unordered_map<CURL*, std::uint64_t> m_added;
};

}  // namespace kuv::http
