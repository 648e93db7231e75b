/*
 * Keeps the list of pointers down on a widget and the running angle of a rotation.
 * TouchPoints::update changes the list by one event and copies it into a report, and cancel
 * empties it.
 */
#include "touch_points.hpp"

#include <kuv/spec/pointer.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kuv::gtk::gestures {

std::optional<std::vector<ev::TouchPoint>> TouchPoints::update(const TouchChange& change) {
    auto found = std::ranges::find(m_entries, change.sequence, &Entry::sequence);
    const bool began = change.phase == ev::TouchPhase::Began;
    // A pointer already down must not begin again and an unknown one must not change; both make
    // the two sides equal. Mouse motion with no button down stops here.
    if ((found != m_entries.end()) == began) return std::nullopt;
    if (began) {
        std::uint64_t id = 0;
        while (std::ranges::any_of(m_entries, [&](const Entry& entry) { return entry.point.id == id; })) ++id;
        Entry entry{change.sequence, {}};
        entry.point.id = id;
        // With ids 0 and 2 down the new pointer gets 1 and goes between them. Inserting
        // invalidates the iterator, so it is set anew.
        found = m_entries.insert(std::ranges::upper_bound(m_entries, id, {}, [](const Entry& e) { return e.point.id; }),
                                 entry);
    }
    found->point.position = change.at;
    // Devices report past their range; a reading that is no number counts
    // as a full press, as for a device without pressure.
    found->point.pressure = std::isnan(change.pressure) ? 1.0 : limit_pressure(change.pressure);
    found->point.phase = change.phase;
    found->point.pointer_kind = change.kind;

    std::vector<ev::TouchPoint> report;
    for (const Entry& entry : m_entries) {
        report.push_back(entry.point);
        if (entry.sequence != change.sequence) report.back().phase = stationary;
    }
    // Only after the copy, so the report still shows the pointer that left.
    std::erase_if(m_entries, [](const Entry& entry) {
        return entry.point.phase == ev::TouchPhase::Ended || entry.point.phase == ev::TouchPhase::Cancelled;
    });
    return report;
}

std::optional<std::vector<ev::TouchPoint>> TouchPoints::cancel() {
    if (m_entries.empty()) return std::nullopt;
    std::vector<ev::TouchPoint> report;
    for (Entry& entry : m_entries) {
        report.push_back(entry.point);
        report.back().phase = ev::TouchPhase::Cancelled;
    }
    m_entries.clear();
    return report;
}

double RotationAngle::changed(double delta) {
    constexpr double turn = 2 * std::numbers::pi;
    double step = delta - m_last_delta;
    // Takes out whole turns: from 3.1 to -3.1 the step is -6.2, which rounds to -1 turn and
    // becomes 0.08.
    step -= std::round(step / turn) * turn;
    m_total += step;
    m_last_delta = delta;
    return m_total;
}

} // namespace kuv::gtk::gestures
