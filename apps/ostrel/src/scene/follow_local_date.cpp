// The scene's date watch: the one place that writes `today`, from the day clock.
#include "scene/scene_private.hpp"

#include <algorithm>

namespace ostrel::detail {

namespace {

// A timer aimed at midnight alone would miss the change after a suspend (the
// main loop's timers stop with the machine) or a change of clock or time zone.
constexpr std::chrono::milliseconds longest_wait = std::chrono::minutes(15);

void wake_at_next_day(kuv::Signal<std::string> today, kuv::Owner owner, const std::shared_ptr<DayClock>& clock) {
    const auto delay = std::min(clock->until_next_day(), longest_wait);
    clock->wake_after(delay, [today, owner, weak = std::weak_ptr<DayClock>(clock)] {
        auto clock = weak.lock();
        if (!clock || !kuv::owner_is_alive(owner)) return;
        write_date(today, *clock);
        wake_at_next_day(today, owner, clock);
    });
}

} // namespace

void write_date(const kuv::Signal<std::string>& today, const DayClock& clock) {
    // Only a new date is written, so only a new date re-derives the views.
    today.set_if_changed(clock.today());
}

void follow_local_date(kuv::Signal<std::string> today, kuv::Owner owner, std::shared_ptr<DayClock> clock) {
    wake_at_next_day(today, owner, clock);
    // The owner holds the clock; waiting wake-ups hold it weakly, so a clock
    // that keeps its wake-ups (as a test clock does) forms no cycle, and the
    // chain ends with the scene.
    kuv::on_cleanup(owner, [clock = std::move(clock)] {});
}

} // namespace ostrel::detail

namespace ostrel {

void Scene::read_date_again() const { detail::write_date(today, *m_clock); }

} // namespace ostrel
