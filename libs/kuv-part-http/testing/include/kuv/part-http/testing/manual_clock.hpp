// A `Clock` for tests: time moves only when the test advances it, and the
// scheduled steps run on the test's own thread, in deadline order. A
// simulation on this clock is driven step by step and deterministically:
//
//   auto clock = std::make_shared<kuv::http::testing::ManualClock>();
//   auto simulation = kuv::http::Simulation::create(clock);
//   ... start a transfer ...
//   clock->advance(std::chrono::seconds(1));  // runs every step due by then
//
// Not thread-safe: use it from one thread.
#pragma once

#include <kuv/part-http/clock.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace kuv::http::testing {

class ManualClock final : public Clock {
public:
    std::chrono::nanoseconds now() override { return m_now; }
    void schedule(std::chrono::nanoseconds delay, OnceFn<void()> callback) override {
        const auto room = std::chrono::nanoseconds::max() - m_now;
        const auto due = delay > room ? std::chrono::nanoseconds::max() : m_now + std::max(delay, std::chrono::nanoseconds::zero());
        m_pending.emplace(std::pair(due, m_sequence++), std::move(callback));
    }

    // Moves time forward by `step`, running every callback that comes due on
    // the way in deadline order, those scheduled meanwhile included.
    void advance(std::chrono::nanoseconds step) {
        const auto target = step > std::chrono::nanoseconds::max() - m_now ? std::chrono::nanoseconds::max() : m_now + step;
        while (!m_pending.empty() && m_pending.begin()->first.first <= target) {
            auto node = m_pending.extract(m_pending.begin());
            m_now = std::max(m_now, node.key().first);
            std::move(node.mapped())();
        }
        m_now = target;
    }
    void run_due() { advance({}); }
    std::size_t pending() const { return m_pending.size(); }

private:
    std::chrono::nanoseconds m_now{};
    std::uint64_t m_sequence = 0;
    std::map<std::pair<std::chrono::nanoseconds, std::uint64_t>, OnceFn<void()>> m_pending;
};

}  // namespace kuv::http::testing
