/*
 * Implements a timed future: the first poll starts the timer, whose callback sets a flag and wakes
 * the stored waker, and a poll that sees the flag is ready.
 */
#include <kuv/core/sleep.hpp>
#include <kuv/reactive/timer.hpp>

#include <atomic>
#include <mutex>
#include <optional>

namespace kuv {

// Shared with the timer, which may fire after the `Sleep` is gone.
struct Sleep::Shared {
    std::mutex lock;
    std::optional<Waker> waker;
    std::atomic<bool> fired{false};
};

Sleep::Sleep(std::uint32_t delay_ms) : m_shared(std::make_shared<Shared>()), m_delay_ms(delay_ms) {}

Poll Sleep::poll(Context& cx) {
    if (m_shared->fired.load(std::memory_order_acquire)) return Poll::Ready;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->waker = cx.waker();
    }
    // The waker is stored before the timer starts, so even an immediate firing finds it.
    if (!m_started) {
        m_started = true;
        run_after(m_delay_ms, [shared = m_shared] {
            shared->fired.store(true, std::memory_order_release);
            std::optional<Waker> waker;
            {
                std::lock_guard guard(shared->lock);
                // Moved out under the lock but woken after it is released.
                waker.swap(shared->waker);
            }
            if (waker) waker->wake();
        });
    }
    return Poll::Pending;
}

} // namespace kuv
