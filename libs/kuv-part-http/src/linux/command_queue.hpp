// The commands other threads give the transfer worker, and where the worker
// sleeps between them. A command wakes the worker only when it sleeps, and
// through what it sleeps on: a futex word when no transfer needs watching, or
// libcurl's wake-up while it waits in curl_multi_poll. A command that finds
// the worker awake costs its sender no system call.
#pragma once

#include "transfer_state.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace kuv::http {

namespace command {
struct Start {
    std::unique_ptr<TransferSpec> spec;
};
// Credit came for a transfer that stalled without it, or for a WebSocket.
struct Resume {
    std::uint64_t id;
};
struct Cancel {
    std::uint64_t id;
};
struct Send {
    std::uint64_t id;
    WebSocketMessage message;
    SendCompletion completion;
};
struct Close {
    std::uint64_t id;
    std::uint16_t code;
    std::string reason;
};
}  // namespace command
using WorkerCommand = std::variant<command::Start, command::Resume, command::Cancel, command::Send, command::Close>;

// Where the worker is, as its senders see it.
enum class WorkerSleep : std::uint32_t {
    Awake = 0,    // it looks at the queue before it sleeps again
    Parked = 1,   // on the futex word: nothing for libcurl to watch
    Polling = 2,  // in curl_multi_poll
};

class CommandQueue final {
public:
    // Any thread: appends the command. Answers where the worker slept, which
    // the sender must then wake it from; Awake when there is nothing to do.
    [[nodiscard]] WorkerSleep push(WorkerCommand command);
    // Any thread: wakes the worker parked on the futex word.
    void unpark() noexcept;

    // Worker: moves the queued commands into `commands`, which it emptied.
    void take(std::vector<WorkerCommand>& commands);
    // Worker: declares that it goes to sleep `where`; false, and still awake,
    // when a command came meanwhile.
    [[nodiscard]] bool begin_sleep(WorkerSleep where);
    // Worker: sleeps on the futex word, after `begin_sleep(Parked)`, until a
    // command comes or `timeout` passes.
    void park(std::chrono::milliseconds timeout) noexcept;
    // Worker: awake again, whatever ended its sleep.
    void end_sleep() noexcept;

private:
    std::mutex m_mutex;
    std::vector<WorkerCommand> m_commands;
    std::atomic<std::uint32_t> m_sleep{static_cast<std::uint32_t>(WorkerSleep::Awake)};
};

}  // namespace kuv::http
