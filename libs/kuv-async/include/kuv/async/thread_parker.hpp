// Blocks a thread until its waker is called: drives a pollable from a thread
// that has nothing else to do (tests, blocking callers).
//
//   async::ThreadParker parker;
//   while (!(result = op->poll(parker.waker()))) parker.park();
//   auto value = async::block_on(std::move(op));   // the same for an awaitable
#pragma once

#include <kuv/async/oneshot_slot.hpp>
#include <kuv/async/pollable.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kuv::async {

class ThreadParker final {
public:
    const Waker& waker() const noexcept { return m_waker; }

    // Returns once the waker was called since the last return.
    void park() {
        std::unique_lock lock(m_state->mutex);
        m_state->woken.wait(lock, [&] { return m_state->wake; });
        m_state->wake = false;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable woken;
        bool wake = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    Waker m_waker{[state = m_state] {
        std::lock_guard lock(state->mutex);
        state->wake = true;
        state->woken.notify_all();
    }};
};

// Polls `op` on this thread until it completes.
template <class T>
T block_on(Awaitable<T> op) {
    ThreadParker parker;
    for (;;) {
        if (auto value = op->poll(parker.waker())) return std::move(*value);
        parker.park();
    }
}

}  // namespace kuv::async
