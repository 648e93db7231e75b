// The process-wide timer list. The lock is held only to add an entry or to
// choose and remove one, never while a timer closure runs, so closures may
// schedule further timers.
#include <kuv/base/panic.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/timer.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace kuv {
namespace {

using Clock = std::chrono::steady_clock;

struct TimerEntry {
    OnceFn<void()> closure;
    std::uint64_t id;
    std::thread::id thread;
    Clock::time_point deadline;
};

struct TimerList {
    std::mutex lock;
    std::vector<TimerEntry> entries;
    std::uint64_t next_id = 0;
};

// Never destroyed: detached workers may schedule timers while the process exits.
TimerList& timer_list() {
    static TimerList* list = new TimerList;
    return *list;
}

// The fire's own entry, or the due entry of this thread with the earliest
// deadline (ties: smaller id); empty when none is left.
OnceFn<void()> take_next_due(std::uint64_t own_id, Clock::time_point limit) {
    TimerList& list = timer_list();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard guard(list.lock);
    TimerEntry* chosen = nullptr;
    for (TimerEntry& entry : list.entries) {
        const bool eligible = entry.id == own_id || (entry.thread == self && entry.deadline <= limit);
        if (eligible && (!chosen || std::tie(entry.deadline, entry.id) < std::tie(chosen->deadline, chosen->id)))
            chosen = &entry;
    }
    if (!chosen) return {};
    OnceFn<void()> closure = std::move(chosen->closure);
    if (chosen != &list.entries.back()) *chosen = std::move(list.entries.back());
    list.entries.pop_back();
    return closure;
}

void fire_timer(std::uint64_t id, Clock::time_point deadline) {
    const Clock::time_point limit = std::max(Clock::now(), deadline);
    while (OnceFn<void()> closure = take_next_due(id, limit)) std::move(closure)();
}

} // namespace

OnceFn<void()> schedule_timer(std::uint32_t delay_ms, OnceFn<void()> work) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(delay_ms);
    TimerList& list = timer_list();
    std::uint64_t id;
    {
        std::lock_guard guard(list.lock);
        id = list.next_id++;
        list.entries.push_back({std::move(work), id, std::this_thread::get_id(), deadline});
    }
    return [id, deadline] { fire_timer(id, deadline); };
}

void run_after(std::uint32_t delay_ms, OnceFn<void()> work) {
    // Checked first so a missing poster leaves no entry behind.
    if (!delayed_poster_installed())
        throw Panic("kuv-reactive: no delayed poster installed (backend not started)");
    post_after(delay_ms, schedule_timer(delay_ms, std::move(work)));
}

} // namespace kuv
