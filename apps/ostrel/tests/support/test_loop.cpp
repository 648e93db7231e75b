/*
 * Replaces the main-thread posters with two process-wide queues behind one mutex. Posted closures
 * wait in `ready` until the test thread runs them through `run_until` or `advance`; delayed ones
 * wait in `delayed` and are run by `advance` alone. `install` has to come before the code under
 * test posts anything.
 */
#include "test_loop.hpp"

#include <kuv/base/once_fn.hpp>
#include <kuv/reactive/poster.hpp>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace ostrel::testing {

namespace {

using Work = kuv::OnceFn<void()>;

struct Queues {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Work> ready;
    std::multimap<std::uint64_t, Work> delayed; // by the loop clock's time
    std::uint64_t now_ms = 0;
};

// Never destroyed: a worker thread may post while the process exits.
Queues& queues() {
    static auto* instance = new Queues;
    return *instance;
}

// Runs one queued closure; false when none is queued.
bool run_one() {
    Work work;
    {
        std::lock_guard lock(queues().mutex);
        if (queues().ready.empty()) return false;
        work = std::move(queues().ready.front());
        queues().ready.pop_front();
    }
    // Runs outside the lock, because the closure may post again and posting takes the same mutex.
    std::move(work)();
    return true;
}

} // namespace

void TestLoop::install() {
    kuv::install_main_poster([](Work work) {
        std::lock_guard lock(queues().mutex);
        queues().ready.push_back(std::move(work));
        queues().posted.notify_all();
    });
    kuv::install_delayed_poster([](std::uint32_t delay_ms, Work work) {
        std::lock_guard lock(queues().mutex);
        queues().delayed.emplace(queues().now_ms + delay_ms, std::move(work));
    });
}

bool TestLoop::run_until(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto limit = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (run_one()) continue;
        std::unique_lock lock(queues().mutex);
        // The limit counts only while the queue is empty; after a timeout `done` is asked once
        // more.
        if (!queues().posted.wait_until(lock, limit, [] { return !queues().ready.empty(); })) return done();
    }
    return true;
}

void TestLoop::advance(std::uint32_t ms) {
    const std::uint64_t until = queues().now_ms + ms;
    for (;;) {
        Work work;
        {
            std::lock_guard lock(queues().mutex);
            auto first = queues().delayed.begin();
            if (first == queues().delayed.end() || first->first > until) break;
            // The clock stops at each due time. With `advance(5000)` from 0, a closure due at 2000
            // that posts a delay of 2000 gets 4000 and still runs in this call.
            queues().now_ms = first->first;
            work = std::move(first->second);
            queues().delayed.erase(first);
        }
        std::move(work)();
        while (run_one()) {
        }
    }
    std::lock_guard lock(queues().mutex);
    queues().now_ms = until;
}

} // namespace ostrel::testing
