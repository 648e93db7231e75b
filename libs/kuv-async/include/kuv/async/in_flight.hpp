// A bounded set of awaitables that progress side by side: a task starts
// operations while there is room and awaits whichever finishes first, so a
// slow round trip is paid once per window rather than once per operation.
//
//   InFlight<int> window(6);
//   while (more || !window.empty()) {
//       while (more && window.has_room()) window.start(next_operation());
//       int value = co_await window.next();
//   }
//
// Every running awaitable is polled with the task's waker, so any of them
// wakes the task. Dropping the set abandons what still runs.
#pragma once

#include <kuv/async/pollable.hpp>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kuv::async {

template <class T>
class InFlight final {
public:
    // A limit of 0 counts as 1.
    explicit InFlight(std::size_t limit) : m_limit(std::max<std::size_t>(limit, 1)) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

    bool has_room() const noexcept { return m_running.size() < m_limit; }
    bool empty() const noexcept { return m_running.empty(); }

    void start(Awaitable<T> op) { m_running.push_back(std::move(op)); }

    // The value of the first running awaitable to be ready; the set must not
    // be empty, and must outlive the awaitable returned.
    Awaitable<T> next() { return std::make_unique<Next>(m_running); }

private:
    class Next final : public Pollable<T> {
    public:
        explicit Next(std::vector<Awaitable<T>>& running) : m_running(running) {}
        std::optional<T> poll(const Waker& waker) override {
            for (auto it = m_running.begin(); it != m_running.end(); ++it) {
                if (auto value = (*it)->poll(waker)) {
                    m_running.erase(it);
                    return value;
                }
            }
            return std::nullopt;
        }

    private:
        std::vector<Awaitable<T>>& m_running;
    };

    std::size_t m_limit;
    std::vector<Awaitable<T>> m_running;
};

}  // namespace kuv::async
