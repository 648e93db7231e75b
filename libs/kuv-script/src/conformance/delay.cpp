/*
 * Turns a one-shot timer into an awaitable pause and converts seconds into a millisecond count.
 * The first poll starts the timer; its callback sets a shared flag and wakes the waker of the
 * latest poll, and the next poll reads the flag and is ready.
 */
#include "run_parts.hpp"

#include <kuv/reactive/timer.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::script::detail {
namespace {

// Shared with the timer, which may fire after the delay was dropped.
struct DelayState {
    bool fired = false;
    async::Waker waker;
};

class Delay final : public async::Pollable<bool> {
public:
    explicit Delay(std::uint32_t delay_ms) : m_delay_ms(delay_ms) {}

    std::optional<bool> poll(const async::Waker& waker) override {
        if (m_state->fired) return true;
        m_state->waker = waker;
        if (!m_started) {
            m_started = true;
            run_after(m_delay_ms, [state = m_state] {
                state->fired = true;
                // The waker is moved out before it is called, so the state no longer holds it
                // while the wake runs.
                std::exchange(state->waker, {}).wake();
            });
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<DelayState> m_state = std::make_shared<DelayState>();
    std::uint32_t m_delay_ms;
    bool m_started = false;
};

} // namespace

async::Awaitable<bool> delay(std::uint32_t delay_ms) { return std::make_unique<Delay>(delay_ms); }

std::uint32_t clamped_ms(double seconds) {
    const double ms = seconds * 1000;
    if (std::isnan(ms)) return 0;
    constexpr double most = std::numeric_limits<std::uint32_t>::max();
    // Clamping first keeps the cast defined: 0.0166 s becomes 16, infinity becomes 4294967295.
    return static_cast<std::uint32_t>(std::clamp(ms, 0.0, most));
}

} // namespace kuv::script::detail
