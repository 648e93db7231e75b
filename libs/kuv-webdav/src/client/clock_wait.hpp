// A wait on the client's clock that a task polls: it fires when the clock
// calls back or drops the callback uncalled, so the waiting task always wakes.
//
//   auto wait = ClockWait::start(*clock, delay);
//   if (!wait->poll(waker)) return std::nullopt;  // woken when it fires
#pragma once

#include <kuv/async/pollable.hpp>
#include <kuv/part-http/clock.hpp>

#include <chrono>
#include <memory>
#include <mutex>

namespace kuv::webdav {

class ClockWait final {
public:
    static std::shared_ptr<ClockWait> start(http::Clock& clock, std::chrono::nanoseconds delay) {
        auto wait = std::make_shared<ClockWait>();
        auto guard = std::make_shared<FireOnDrop>(wait);
        clock.schedule(delay, [guard]() { guard->wait->fire(); });
        return wait;
    }

    // True once fired; the waker is kept until then.
    bool poll(const async::Waker& waker) {
        std::lock_guard lock(m_mutex);
        if (!m_fired) m_waker = waker;
        return m_fired;
    }

private:
    // Made in place and never copied: a copy's end would fire the wait early.
    struct FireOnDrop {
        explicit FireOnDrop(std::shared_ptr<ClockWait> fired) : wait(std::move(fired)) {}
        FireOnDrop(const FireOnDrop&) = delete;
        FireOnDrop& operator=(const FireOnDrop&) = delete;
        ~FireOnDrop() { wait->fire(); }
        std::shared_ptr<ClockWait> wait;
    };

    void fire() {
        async::Waker waker;
        {
            std::lock_guard lock(m_mutex);
            m_fired = true;
            waker = std::exchange(m_waker, {});
        }
        waker.wake();
    }

    std::mutex m_mutex;
    bool m_fired = false;
    async::Waker m_waker;
};

}  // namespace kuv::webdav
