// The per-thread record behind frame ticks, and the accessors through which
// the tick loop reaches it. Each accessor holds the record for one step;
// handlers run, schedulers are asked and handles are dropped only after it
// is released. Generations make stale items harmless: a window slot's
// generation changes with each request and release, a subscription's with
// each replacement, suspension and resumption.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/frame/frame.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kuv::detail {

struct FrameSubscription {
    NodeId window;
    std::shared_ptr<frame::FrameHandler> handler;
    std::uint64_t generation = 0;
    bool active = true;
    // Whether it has had a tick since it was (re)started; then `last_tick_time` holds.
    bool started = false;
    double last_tick_time = 0;
};

struct WindowFrameSlot {
    frame::TickHandle pending;
    std::uint64_t generation = 0;
    bool requested = false;
    bool in_tick = false;
};

struct FrameRecords {
    std::unordered_map<NodeId, FrameSubscription> subscriptions;  // one per node
    std::unordered_map<NodeId, WindowFrameSlot> slots;             // one per window ever requested
    std::shared_ptr<frame::FrameScheduler> scheduler;
    bool suspended = false;
};

struct TickCallbacks {
    std::uint64_t last_id = 0;
    std::unordered_map<std::uint64_t, frame::TickCallback> callbacks;
};

struct FrameState {
    BorrowCell<FrameRecords> records{{}, "kuv: frame state already in use"};
    BorrowCell<TickCallbacks> tick_callbacks{{}, "kuv: tick callbacks already in use"};
};

// The calling thread's record, created on first use; panics after teardown.
FrameState& frame_state();
// Null once the thread's record is torn down.
FrameState* frame_state_if_alive();

} // namespace kuv::detail

namespace kuv::frame {

struct FrameRequest {
    std::shared_ptr<FrameScheduler> scheduler;
    std::uint64_t generation = 0;
};

struct TickEntry {
    NodeId node;
    std::uint64_t generation = 0;
    std::shared_ptr<FrameHandler> handler;
};

// What a closing window leaves behind, dropped by the caller.
struct ForgottenWindow {
    std::vector<detail::FrameSubscription> subscriptions;
    std::optional<detail::WindowFrameSlot> slot;
};

// The accessors.

// A scheduler and the slot's new generation when the window has an active
// subscription, nothing is suspended, a scheduler is installed and the slot
// is neither requested nor in a tick.
std::optional<FrameRequest> request_frame(NodeId window);
void store_tick_handle(NodeId window, TickHandle handle);
// The window's active subscriptions in ascending node-key order, when the
// tick is current and its time usable; else none.
std::vector<TickEntry> begin_tick(NodeId window, std::uint64_t generation, double time);
std::optional<FrameTiming> tick_info(NodeId node, std::uint64_t generation, double time,
                                     std::optional<double> deadline);
void finish_subscription(NodeId node, std::uint64_t generation);
void end_tick(NodeId window);
// The pending handle, for the caller to drop, unless an active subscription
// still needs it.
TickHandle release_if_idle(NodeId window);
// The windows that have subscriptions, when the flag changed.
std::vector<NodeId> set_suspended(bool suspended);
ForgottenWindow take_window(NodeId window);

// The loop over them.

// Asks the scheduler for the window's next tick when `request_frame` allows.
void request(NodeId window);
// One tick of the window: begin, step the listed subscriptions in one batch,
// settle the effects, end, withdraw the request when idle, request the next.
void tick(NodeId window, std::uint64_t generation, const FrameEvent& event);

} // namespace kuv::frame
