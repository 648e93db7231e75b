#include <kuv/core/gesture.hpp>

#include <algorithm>
#include <utility>

namespace kuv {
namespace {

// Samples older than this are dropped; the velocity looks at the newer part.
constexpr double history_seconds = 0.2;
constexpr double window_seconds = 0.1;
// Below this span the quotient would be noise.
constexpr double minimum_span_seconds = 0.001;

} // namespace

void VelocityTracker::restart() {
    m_samples.clear();
    m_pending.reset();
}

void VelocityTracker::add(double now, ev::Point position, bool ended) {
    m_samples.push_back({now, position});
    while (!m_samples.empty() && now - m_samples.front().time > history_seconds) m_samples.pop_front();
    const auto pending = std::exchange(m_pending, std::nullopt);
    m_velocity = ended && pending ? *pending : measured(now);
}

ev::Point VelocityTracker::measured(double now) const {
    const auto oldest = std::ranges::find_if(m_samples, [&](const Sample& sample) {
        return now - sample.time <= window_seconds;
    });
    if (oldest == m_samples.end()) return {};
    const Sample& newest = m_samples.back();
    const double span = newest.time - oldest->time;
    if (span < minimum_span_seconds) return {};
    return {(newest.position.x - oldest->position.x) / span, (newest.position.y - oldest->position.y) / span};
}

} // namespace kuv
