// Waiting on a poll function from a test thread: the waker wakes a condition variable.
#pragma once

#include <kuv/async/oneshot_slot.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kuv::http::testing {

// Polls until ready, sleeping on a waker in between; gives up after a minute.
template <class Poll>
auto wait_for(Poll poll) -> decltype(poll(kuv::async::Waker())) {
    struct Signal {
        std::mutex mutex;
        std::condition_variable woken;
        bool flag = false;
    };
    auto signal = std::make_shared<Signal>();
    const kuv::async::Waker waker([signal] {
        std::lock_guard lock(signal->mutex);
        signal->flag = true;
        signal->woken.notify_all();
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        if (auto result = poll(waker)) return result;
        std::unique_lock lock(signal->mutex);
        if (!signal->woken.wait_until(lock, give_up, [&] { return signal->flag; })) return {};
        signal->flag = false;
    }
}

}  // namespace kuv::http::testing
