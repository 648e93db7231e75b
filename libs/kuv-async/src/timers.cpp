#include <kuv/async/timers.hpp>

#include <kuv/async/worker_thread.hpp>
#include <kuv/base/log.hpp>

#include <condition_variable>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <vector>

namespace kuv::timers {
namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
    Clock::time_point deadline;
    TimerId id;
    // Earliest deadline on top; equal deadlines by the smaller id.
    bool operator>(const Entry& other) const {
        return deadline != other.deadline ? deadline > other.deadline : id > other.id;
    }
};

class TimerQueue {
public:
    TimerId add(std::chrono::nanoseconds delay, OnceFn<void()> callback) {
        std::unique_lock lock(m_mutex);
        const TimerId id = ++m_next_id;
        m_heap.push({deadline_after(delay), id});
        m_callbacks.emplace(id, std::move(callback));
        if (!m_thread_started) {
            // A failed start leaves the timer registered; the next registration tries again.
            m_thread_started = async::start_worker_thread("kuv-timers", [this] { run(); }).has_value();
        }
        m_wake.notify_one();
        return id;
    }

    void cancel(TimerId id) {
        OnceFn<void()> dropped;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_callbacks.find(id);
            if (found == m_callbacks.end()) return;
            dropped = std::move(found->second);
            m_callbacks.erase(found);
        }
        // Destroyed here, outside the lock: whatever it captured may take locks.
    }

private:
    static Clock::time_point deadline_after(std::chrono::nanoseconds delay) {
        const auto now = Clock::now();
        if (delay < std::chrono::nanoseconds::zero()) delay = {};
        if (delay > Clock::time_point::max() - now) return Clock::time_point::max();
        return now + std::chrono::duration_cast<Clock::duration>(delay);
    }

    // A throwing callback must not end the thread: every later timer would be lost.
    static void run_contained(OnceFn<void()> callback) noexcept {
        try {
            std::move(callback)();
        } catch (const std::exception& e) {
            log::error("kuv_async::timers", "timer callback panicked: {}", e.what());
        } catch (...) {
            log::error("kuv_async::timers", "timer callback panicked");
        }
    }

    [[noreturn]] void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_heap.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto top = m_heap.top();
            if (Clock::now() < top.deadline) {
                m_wake.wait_until(lock, top.deadline);
                continue;
            }
            m_heap.pop();
            const auto found = m_callbacks.find(top.id);
            if (found == m_callbacks.end()) continue;  // cancelled
            auto callback = std::move(found->second);
            m_callbacks.erase(found);
            lock.unlock();
            run_contained(std::move(callback));
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> m_heap;
    std::unordered_map<TimerId, OnceFn<void()>> m_callbacks;
    TimerId m_next_id = 0;
    bool m_thread_started = false;
};

// Created by its first user and never destroyed: the detached thread uses it
// until the process ends.
TimerQueue& queue() {
    static auto* instance = new TimerQueue;
    return *instance;
}

}  // namespace

TimerId register_timer(std::chrono::nanoseconds delay, OnceFn<void()> callback) {
    return queue().add(delay, std::move(callback));
}

void cancel(TimerId id) { queue().cancel(id); }

}  // namespace kuv::timers
