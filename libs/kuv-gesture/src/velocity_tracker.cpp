/*
 * Estimates velocity in units per second from recent timed positions. `add` recalculates it with
 * each sample, unless a pending velocity replaces the estimate at the end of the gesture.
 */
#include <kuv/gesture/gesture.hpp>

#include <algorithm>
#include <utility>

namespace kuv {
namespace {

using std::chrono_literals::operator""ms;

// Samples older than this are dropped; the velocity looks at the newer part.
constexpr auto history = 200ms;
constexpr auto window = 100ms;
// Below this span the quotient would be noise.
constexpr auto minimum_span = 1ms;

} // namespace

// The last velocity stays readable until the next sample.
void VelocityTracker::restart() {
    m_samples.clear();
    m_pending.reset();
}

void VelocityTracker::add(GestureTime now, ev::Point position, bool ended) {
    m_samples.push_back({now, position});
    while (!m_samples.empty() && now - m_samples.front().time > history) m_samples.pop_front();
    // Taken by whichever sample comes next, so a pending velocity counts only if that sample is
    // the ended one.
    const auto pending = std::exchange(m_pending, std::nullopt);
    m_velocity = ended && pending ? *pending : measured(now);
}

ev::Point VelocityTracker::measured(GestureTime now) const {
    const auto oldest = std::ranges::find_if(m_samples, [&](const Sample& sample) { return now - sample.time <= window; });
    if (oldest == m_samples.end()) return {};
    const Sample& newest = m_samples.back();
    const auto span = newest.time - oldest->time;
    if (span < minimum_span) return {};
    const double seconds = std::chrono::duration<double>(span).count();
    // Moving from x 0 to 10 in 50 ms gives 200. A lone sample has no span and gives zero above.
    return {(newest.position.x - oldest->position.x) / seconds, (newest.position.y - oldest->position.y) / seconds};
}

} // namespace kuv
