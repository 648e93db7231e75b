/*
 * Keeps each thread's frame records: one subscription per node and one slot per window, which
 * tracks the pending tick. A tick passes through `request_frame`, `store_tick_handle`,
 * `begin_tick`, `tick_info` for each listed node, `end_tick` and `release_if_idle`. Generation
 * numbers tie these separate steps together, so a callback or list entry that has been overtaken
 * is recognised and ignored. Each step borrows the records briefly and releases them before
 * handlers, the scheduler or a cancel can run.
 */
#include "frame_state.hpp"

#include <kuv/base/thread_slot.hpp>
#include <kuv/core/lifecycle.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {
namespace detail {
namespace {

constinit thread_local ThreadSlot<FrameState> t_frames{
    "kuv: frame ticks used during or after their thread's teardown"};

// Frames stop while the application is in the background.
void follow_phase(LifecyclePhase phase) {
    // Both phases may arrive for one return to the foreground; the second call changes nothing,
    // since `set_suspended` lists no windows when the state is unchanged.
    if (phase == LifecyclePhase::DidBecomeActive || phase == LifecyclePhase::WillEnterForeground) frame::suspend(false);
    if (phase == LifecyclePhase::DidEnterBackground) frame::suspend(true);
}

// The variable exists for its initializer, which hooks `follow_phase` into the lifecycle work.
[[maybe_unused]] const bool registered = [] {
    add_framework_work(&follow_phase);
    return true;
}();

} // namespace

FrameState& frame_state() { return t_frames.get(); }

FrameState* frame_state_if_alive() { return t_frames.if_alive(); }

} // namespace detail

namespace frame {
namespace {

using detail::FrameRecords;
using detail::WindowFrameSlot;

// The returned guard holds the records until it goes out of scope. Whatever can call back into
// this code, such as dropping a TickHandle, has to wait until then.
auto records() { return detail::frame_state().records.borrow(); }

// Frame times become whole nanoseconds in a signed 64-bit count (about 292
// years), so a time must be a finite, non-negative number below that.
std::optional<std::chrono::nanoseconds> to_duration(double seconds) {
    if (!(seconds >= 0)) return std::nullopt;  // also refuses not-a-number
    const double nanoseconds = seconds * 1e9;
    if (!(nanoseconds < 0x1p63)) return std::nullopt;  // also refuses infinity
    return std::chrono::nanoseconds(std::llround(nanoseconds));
}

bool has_active_subscription(const FrameRecords& state, NodeId window) {
    return std::ranges::any_of(state.subscriptions,
                               [&](const auto& entry) { return entry.second.active && entry.second.window == window; });
}

} // namespace

// Allows one outstanding tick per window. A request made during a tick gets nothing here, because
// `tick` asks again after `end_tick`. The new generation goes into the callback, and the shared
// scheduler pointer keeps the scheduler alive while it is called without the records held.
std::optional<FrameRequest> request_frame(NodeId window) {
    auto state = records();
    if (state->suspended || !state->scheduler || !has_active_subscription(*state, window)) return std::nullopt;
    auto& slot = state->slots[window];
    if (slot.requested || slot.in_tick) return std::nullopt;
    ++slot.generation;
    slot.requested = true;
    return FrameRequest{state->scheduler, slot.generation};
}

void store_tick_handle(NodeId window, TickHandle handle) {
    // Declared before `state` because locals are destroyed in reverse order; swapping the two
    // would run the cancel with the records still borrowed.
    TickHandle dropped;
    auto state = records();
    const auto slot = state->slots.find(window);
    // The window may have been forgotten between the request and this call; its tick is then
    // cancelled instead of stored.
    if (slot == state->slots.end()) {
        dropped = std::move(handle);
    } else {
        dropped = std::exchange(slot->second.pending, std::move(handle));
    }
    // `state` is released before `dropped` goes.
}

std::vector<TickEntry> begin_tick(NodeId window, std::uint64_t generation, double time) {
    TickHandle fired;
    std::vector<TickEntry> entries;
    {
        auto state = records();
        const auto found = state->slots.find(window);
        if (found == state->slots.end()) return {};
        auto& slot = found->second;
        if (!slot.requested || slot.generation != generation) return {};
        // Cleared before the time is checked, so a tick with an unusable time lists nothing but
        // still lets `tick` request another frame.
        slot.requested = false;
        fired = std::move(slot.pending);
        if (!to_duration(time)) return {};
        slot.in_tick = true;
        for (const auto& [node, subscription] : state->subscriptions) {
            if (subscription.active && subscription.window == window)
                entries.push_back({node, subscription.generation, subscription.handler});
        }
    }
    std::ranges::sort(entries, {}, [](const TickEntry& entry) { return entry.node.packed(); });
    return entries;
}

// Checks the subscription again just before its handler runs, since an earlier handler of the same
// tick may have suspended the frames or replaced, finished or removed it.
std::optional<FrameTiming> tick_info(NodeId node, std::uint64_t generation, double time,
                                     std::optional<double> deadline) {
    auto state = records();
    if (state->suspended) return std::nullopt;
    const auto found = state->subscriptions.find(node);
    if (found == state->subscriptions.end()) return std::nullopt;
    auto& subscription = found->second;
    if (!subscription.active || subscription.generation != generation) return std::nullopt;
    // With a last tick at 2.0 s, a frame time of 1.9 s counts as 2.0 s and gives a delta of zero;
    // a following 2.1 s gives 0.1 s.
    const double seconds = subscription.started ? std::max(time, subscription.last_tick_time) : time;
    const auto now = to_duration(seconds);
    if (!now) return std::nullopt;
    FrameTiming timing{*now, {}, std::nullopt};
    // The dereference is sound because `last_tick_time` is stored only after the same value has
    // converted successfully.
    if (subscription.started) timing.delta = *now - *to_duration(subscription.last_tick_time);
    subscription.started = true;
    subscription.last_tick_time = seconds;
    if (deadline) {
        const auto target = to_duration(*deadline);
        if (target && *target >= *now) timing.deadline = target;
    }
    return timing;
}

// The generation check protects a handler that subscribes its node again and then answers true:
// only the old subscription is finished. The record stays in the map as inactive, so the next
// `subscribe` continues its generation count.
void finish_subscription(NodeId node, std::uint64_t generation) {
    auto state = records();
    const auto found = state->subscriptions.find(node);
    if (found == state->subscriptions.end() || found->second.generation != generation) return;
    found->second.active = false;
    found->second.started = false;
}

void end_tick(NodeId window) {
    auto state = records();
    if (const auto found = state->slots.find(window); found != state->slots.end()) found->second.in_tick = false;
}

// Hands the pending handle to the caller, so the cancel runs after the borrow ends. Raising the
// generation also makes a callback that still arrives stale. While suspended, a window counts as
// idle even with active subscriptions.
TickHandle release_if_idle(NodeId window) {
    auto state = records();
    if (!state->suspended && has_active_subscription(*state, window)) return {};
    const auto found = state->slots.find(window);
    if (found == state->slots.end()) return {};
    auto& slot = found->second;
    ++slot.generation;
    slot.requested = false;
    return std::move(slot.pending);
}

std::vector<NodeId> set_suspended(bool suspended) {
    auto state = records();
    if (state->suspended == suspended) return {};
    state->suspended = suspended;
    std::vector<NodeId> windows;
    for (auto& [node, subscription] : state->subscriptions) {
        // Makes entries already listed by a running tick stale, so they are skipped even if frames
        // are suspended and resumed within that tick.
        ++subscription.generation;
        subscription.started = false;
        if (std::ranges::find(windows, subscription.window) == windows.end()) windows.push_back(subscription.window);
    }
    return windows;
}

// Moves the window's records out instead of destroying them here, so handlers and the tick handle
// are released by the caller, after the borrow. A callback that still arrives finds no slot and
// lists nothing.
ForgottenWindow take_window(NodeId window) {
    ForgottenWindow forgotten;
    auto state = records();
    for (auto it = state->subscriptions.begin(); it != state->subscriptions.end();) {
        if (it->second.window == window) {
            forgotten.subscriptions.push_back(std::move(it->second));
            it = state->subscriptions.erase(it);
        } else {
            ++it;
        }
    }
    if (const auto found = state->slots.find(window); found != state->slots.end()) {
        forgotten.slot = std::move(found->second);
        state->slots.erase(found);
    }
    return forgotten;
}

void forget_window(NodeId window) {
    // Dropped after the record was released: a dropped handle cancels its tick.
    auto forgotten = take_window(window);
}

} // namespace frame
} // namespace kuv
