// The gesture table: what the framework keeps per node so that it, not the
// toolkit, recognises gestures. The tree records here which gesture kinds a
// node enabled and its pan axis; the event pump feeds raw input through the
// recognisers (recognisers.hpp) and the velocity trackers. Settings are
// booleans, as the table keeps them.
//
//   gesture::enable(node, GestureKind::Tap, false);   // the tree, on enable
//   if (!gesture::handles(node, GestureKind::Pan)) { /* an ancestor pans */ }
//
// Every accessor runs on the UI thread and holds the table for one step; a
// step that reaches the table again panics ("kuv: gesture records already in
// use"). Readers never create a record; writers create it when missing.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/gesture_kind.hpp>
#include <kuv/core/node_id.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kuv {

// Gesture timing runs on the monotonic clock: a change of the wall clock
// must not turn two clicks into a double tap or stretch a velocity.
using GestureClock = std::chrono::steady_clock;
using GestureTime = GestureClock::time_point;

// The axis a pan follows; any other byte is free.
enum class PanAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Free = 2 };

enum class PanState : std::uint8_t {
    Idle = 0,
    Pending = 1,   // pressed, but moved less than the pan threshold
    Active = 2,
    Rejected = 3,  // the movement went along the wrong axis
};

struct PendingTap {
    ev::Point at;
    GestureTime time;
    std::uint64_t token = 0;
};

struct PreviousTap {
    ev::Point at;
    GestureTime time;
};

// The recognisers' memory between raw events.
struct RecogniserState {
    bool pressed = false;
    ev::Point press_position;
    std::optional<PendingTap> pending_tap;    // a single tap waiting for a second one
    std::optional<PreviousTap> previous_tap;  // double tap without tap
    PanState pan_state = PanState::Idle;
    ev::Point pan_start_at;  // the first update of a pending pan
    ev::Point pan_start_translation;
    GestureTime last_release;
    GestureTime suppress_taps_until;  // a click before it is swallowed
    std::uint64_t long_press_token = 0;  // 0: no long press armed
    std::uint64_t token_counter = 0;
    bool moved = false;  // too far for a long press
    bool long_press_fired = false;
};

// Samples of one continuous gesture and the velocity derived from them.
class VelocityTracker final {
public:
    // Forgets the history and the pending velocity: a new gesture begins.
    void restart();
    // A velocity the toolkit measured; the next sample consumes it.
    void set_pending(ev::Point velocity) { m_pending = velocity; }
    // Adds a sample and recomputes the velocity: a pending velocity wins at
    // the end of the gesture and is dropped otherwise.
    void add(GestureTime now, ev::Point position, bool ended);

    ev::Point velocity() const { return m_velocity; }
    std::size_t sample_count() const { return m_samples.size(); }

private:
    struct Sample {
        GestureTime time;
        ev::Point position;
    };
    ev::Point measured(GestureTime now) const;

    std::deque<Sample> m_samples;
    std::optional<ev::Point> m_pending;
    ev::Point m_velocity;
};

struct GestureRecord {
    RecogniserState recogniser;
    // What the node enabled (`gesture::enable`).
    bool press = false;
    bool long_press = false;
    bool double_tap_option = false;
    bool touches = false;
    bool tap = false;
    bool double_tap = false;
    bool pan = false;
    PanAxis pan_axis = PanAxis::Free;
    VelocityTracker pan_tracker;
    VelocityTracker scroll_tracker;
    ev::Point scroll_translation;  // the deltas summed since the scroll began
};

namespace gesture {

// Tap marks tap on, DoubleTap marks double tap on and stores `flag` as its
// option; LongPress, Press and Touches store `flag`; Pan marks pan on; other
// kinds only create the record. The tree passes false.
void enable(NodeId node, GestureKind kind, bool flag);
// The tree's node option byte is the pan axis.
void set_pan_axis(NodeId node, PanAxis axis);
// The node left the tree; a node without a record is no error.
void forget(NodeId node);
// Drops every record: the tree they belonged to was replaced (installing a
// tree does it).
void reset();

// Whether the node keeps the gesture for itself instead of passing it to an
// ancestor; true for a node without a record.
bool handles(NodeId node, GestureKind kind);
bool has_record(NodeId node);
// The nodes that have records, taken at the call.
std::vector<NodeId> tracked_nodes();

// Runs `step` on the node's record while the table is held; the step must
// not reach the table again.
void with_record(NodeId node, const std::function<void(GestureRecord&)>& step);

// A velocity the toolkit reported (a gesture-state event) for the pan (any
// kind but Scroll) or the scroll tracker; the next sample of that tracker
// takes it.
void set_pending_velocity(NodeId node, GestureKind kind, ev::Point velocity);
void track_scroll(NodeId node, ev::Phase phase, double dx, double dy, GestureTime now);
// `at` is the absolute position, not a delta.
void track_pan(NodeId node, ev::Phase phase, std::optional<ev::Point> velocity, GestureTime now, ev::Point at);
// Points per second of the scroll tracker for Scroll, else of the pan
// tracker; (0, 0) without a record.
ev::Point velocity(NodeId node, GestureKind kind);

} // namespace gesture

} // namespace kuv
