// Frame ticks for pieces that animate.
//
// A piece subscribes its node to the frames of the node's window with a
// handler. While some subscription of a window is active, the framework asks
// the toolkit's scheduler for one tick of that window at a time; the tick
// runs every active subscription of the window once, in ascending order of
// node key, inside one reactive batch, then settles the effects and asks for
// the next frame as long as a subscription stays active. A handler reports
// that it is finished by answering true.
//
//   frame::subscribe(node, window, std::make_shared<frame::FrameHandler>(
//       [](const FrameTiming& timing) { return advance(timing.delta); }));
//
// Ticks stop while the application is in the background (`frame::suspend`,
// which the library's lifecycle work calls) and resume with every
// subscription's timing restarted. Everything here runs on the thread that
// installed the tree.
//
// A tick: begin (a stale request or an unusable time lists nothing; a current
// tick clears the window's request and drops its handle), step the listed
// subscriptions in ascending node-key order inside one batch, drain the
// effects, end, release the window's slot when idle (dropping the pending
// handle cancels it), and request the next frame. A replaced subscription
// gets the next generation, so a running tick skips it. A handler that throws
// is finished, the tick still ends (so the other subscriptions tick again),
// and the failure goes on to the toolkit's callback boundary. The toolkit's
// scheduler is installed here rather than asked through the tree, and tests
// drive ticks by hand with `kuv::testing::HeadlessFrameScheduler`.
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/core/node_id.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kuv {

// What the toolkit hands to a tick: the frame time in seconds and an
// optional deadline in seconds (the GTK renderer never gives one).
struct FrameEvent {
    std::optional<double> deadline;
    double time = 0;
};

// What a subscription's handler receives. Times never go backwards for a
// running subscription: a frame time earlier than its previous one counts as
// the previous one. A frame time is usable when it is finite, not negative
// and below 2^63 nanoseconds (about 292 years), the range of the count.
struct FrameTiming {
    std::chrono::nanoseconds now{0};
    // Zero on the first tick after subscribing or after a suspension.
    std::chrono::nanoseconds delta{0};
    // Present only when the toolkit gave one no earlier than `now`.
    std::optional<std::chrono::nanoseconds> deadline;
    friend bool operator==(const FrameTiming&, const FrameTiming&) = default;
};

namespace frame {

using TickCallback = OnceFn<void(const FrameEvent&)>;

// The pending tick of a scheduler. Dropping it cancels the tick; an empty
// handle cancels nothing. Cancelling after the thread's frame state is gone
// does nothing; a cancel that fails while it lives is logged as an error
// (target "kuv_core::frame"), since a destructor cannot pass it on.
class TickHandle final {
public:
    TickHandle() = default;
    explicit TickHandle(OnceFn<void()> cancel) : m_cancel(std::move(cancel)) {}
    TickHandle(TickHandle&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    TickHandle& operator=(TickHandle&& other) noexcept;
    TickHandle(const TickHandle&) = delete;
    TickHandle& operator=(const TickHandle&) = delete;
    ~TickHandle() { cancel(); }

    explicit operator bool() const noexcept { return static_cast<bool>(m_cancel); }

private:
    void cancel() noexcept;

    OnceFn<void()> m_cancel;
};

// The toolkit's side: runs a tick once at the window's next displayed frame.
class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    // `tick` runs at most once, at a later frame (never from inside this
    // call), and never after the returned handle is dropped.
    [[nodiscard]] virtual TickHandle schedule(NodeId window, TickCallback tick) = 0;
};

// A node's per-frame handler; its body answers true when it is finished. A
// handler reached again while its body runs counts as finished without a
// second call.
class FrameHandler final {
public:
    using Body = std::function<bool(const FrameTiming&)>;

    explicit FrameHandler(Body body) : m_body(std::move(body)) {}

    bool run(const FrameTiming& timing);

private:
    Body m_body;
    bool m_running = false;
};

// Installs the toolkit's scheduler, replacing the previous one; without one
// no tick is ever requested.
void install_scheduler(std::shared_ptr<FrameScheduler> scheduler);
// Whether ticks can come at all: a scheduler is installed on this thread.
bool scheduler_installed();

// Makes or replaces the node's one subscription, active, with its timing
// restarted, and asks for a frame of the window. A replaced subscription
// still listed by a running tick is skipped there.
void subscribe(NodeId node, NodeId window, std::shared_ptr<FrameHandler> handler);

// A closing window's subscriptions and pending tick go; the tick is cancelled.
void forget_window(NodeId window);

// While suspended no tick is requested and pending ticks are cancelled;
// resuming restarts every subscription's timing and asks for frames again.
void suspend(bool suspended);

// The tick-callback table through which schedulers keep the ticks they have
// scheduled: ids count from 1 for the thread's life; a callback runs at most
// once, and clearing or firing an unknown id does nothing.
std::uint64_t register_tick_callback(TickCallback callback);
void clear_tick_callback(std::uint64_t id);
void fire_tick_callback(std::uint64_t id, const FrameEvent& event);

} // namespace frame
} // namespace kuv
