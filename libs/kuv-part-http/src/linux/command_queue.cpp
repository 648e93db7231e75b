#include "command_queue.hpp"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kuv::http {

namespace {

constexpr auto as_word(WorkerSleep sleep) { return static_cast<std::uint32_t>(sleep); }

// The futex calls take the atomic's own word.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
std::uint32_t* futex_word(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

}  // namespace

// The sleep is read and left under the queue's lock, as the worker enters it:
// a command either finds the worker asleep and wakes it, or is found by the
// worker's look before it sleeps. Of several commands only the first wakes.
WorkerSleep CommandQueue::push(WorkerCommand command) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::move(command));
    const auto sleep = static_cast<WorkerSleep>(m_sleep.load(std::memory_order_relaxed));
    if (sleep != WorkerSleep::Awake) m_sleep.store(as_word(WorkerSleep::Awake), std::memory_order_relaxed);
    return sleep;
}

void CommandQueue::unpark() noexcept {
    ::syscall(SYS_futex, futex_word(m_sleep), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void CommandQueue::take(std::vector<WorkerCommand>& commands) {
    std::lock_guard lock(m_mutex);
    commands.swap(m_commands);
}

bool CommandQueue::begin_sleep(WorkerSleep where) {
    std::lock_guard lock(m_mutex);
    if (!m_commands.empty()) return false;
    m_sleep.store(as_word(where), std::memory_order_relaxed);
    return true;
}

void CommandQueue::park(std::chrono::milliseconds timeout) noexcept {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec relative{static_cast<time_t>(seconds.count()),
                            static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    // Returns at once when a sender woke the worker before it got here; a
    // signal or a spurious return ends the sleep early, which costs one pass.
    ::syscall(SYS_futex, futex_word(m_sleep), FUTEX_WAIT_PRIVATE, as_word(WorkerSleep::Parked), &relative, nullptr,
              0);
}

// Without the lock: a sender that still sees the sleep only wakes the worker
// once more than needed.
void CommandQueue::end_sleep() noexcept { m_sleep.store(as_word(WorkerSleep::Awake), std::memory_order_relaxed); }

}  // namespace kuv::http
