/*
 * Turns one raw input event into the list of events to dispatch, and starts the timers that
 * recognition asks for. `route` resolves the node, feeds the trackers, runs the recogniser on that
 * node's record and lets `bubble` pass unkept taps and pans upwards; its caller does the
 * dispatching. Timers and cancels have no such caller, so they deliver their results themselves.
 * Access through `with_record` creates a missing record, which is why several paths ask
 * `has_record` first.
 */
#include "gesture_routing.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/core/sleep.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/reactive/effect.hpp>

namespace kuv::gesture {
namespace {

NodeId handling_node(NodeId target, GestureKind code) {
    return with_tree([&](InputTree& tree) { return tree.gesture_target(target, code); })
        .value_or(target);
}

// Effects are drained after each event, so those set off by one handler run before the next event
// is dispatched.
void deliver(Routed routed) {
    for (const auto& [node, event] : routed) {
        dispatch_event(node, event);
        drain_effects();
    }
}

void start_timer(NodeId node, TimerRequest timer);

// Splits recogniser outputs: events keep their order and are paired with the node, while timer
// requests become tasks and leave no entry. The result may therefore be empty, as after a click
// that waits for its tap timer.
Routed outputs_to_events(NodeId node, GestureOutputs outputs) {
    Routed routed;
    for (auto& output : outputs) {
        if (auto* event = std::get_if<Event>(&output)) {
            routed.emplace_back(node, std::move(*event));
        } else {
            start_timer(node, std::get<TimerRequest>(output));
        }
    }
    return routed;
}

// Runs a step on a node's record only while the node still has one.
template <class Step>
std::optional<Routed> step_existing(NodeId node, Step step) {
    // `with_record` would create the record again, so a node forgotten while its timer ran has to
    // be caught here. No value means no record; an empty list means the step ran and gave no
    // events.
    if (!has_record(node)) return std::nullopt;
    GestureOutputs outputs;
    with_record(node, [&](GestureRecord& record) { step(record, outputs); });
    return outputs_to_events(node, std::move(outputs));
}

void run_timer(NodeId node, TimerRequest timer) {
    auto routed = step_existing(node, [&](GestureRecord& record, GestureOutputs& outputs) {
        on_timer(record, timer, outputs);
    });
    if (routed) deliver(std::move(*routed));
}

void start_timer(NodeId node, TimerRequest timer) {
    const auto delay = timer.kind == TimerKind::LongPress ? long_press_delay : tap_delay;
    // The task owns its sleep and copies of the node and token. It is not cancelled when the
    // gesture ends; `on_timer` compares the token when the sleep is over.
    task::spawn([pause = sleep(delay), node, timer](Context& cx) mutable {
        if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
        run_timer(node, timer);
        return Poll::Ready;
    });
}

Routed recognition(NodeId node, const Event& input, GestureTime now) {
    GestureOutputs outputs;
    with_record(node, [&](GestureRecord& record) { recognise(record, input, now, outputs); });
    return outputs_to_events(node, std::move(outputs));
}

void update_pan(NodeId node, const ev::Pan& pan, GestureTime now) {
    // A phase byte past the known ones ends the pan.
    track_pan(node, pan.phase < ev::Phase::Ended ? pan.phase : ev::Phase::Ended, std::nullopt, now, pan.at);
}

ev::Point shifted(ev::Point at, ev::Point offset) { return {at.x + offset.x, at.y + offset.y}; }

void append(Routed& to, Routed more) {
    for (auto& pair : more) to.push_back(std::move(pair));
}

// Climbs one registered ancestor at a time: each runs its own recogniser on the shifted event, and
// the recursion stops at one that keeps the gesture. With an offset of (11, 22) a tap at (5, 5)
// arrives at (16, 27). Events of another kind, such as the press made from a pan, stay with the
// node at their place in the order.
Routed bubble(NodeId node, GestureKind code, Routed routed, GestureTime now) {
    if (handles(node, code)) return routed;
    const auto [ancestor, offset] = tree::gesture_ancestor(node.packed(), code);
    if (ancestor.is_none()) return routed;
    Routed result;
    for (auto& pair : routed) {
        const auto* tap = pair.second.get<ev::Tap>();
        const auto* pan = pair.second.get<ev::Pan>();
        if (tap && code == GestureKind::Tap) {
            const Event moved = ev::Tap{shifted(tap->at, offset)};
            // Recognition would create a record for the ancestor, so without one the tap is passed
            // on as it is.
            if (has_record(ancestor)) {
                append(result, bubble(ancestor, code, recognition(ancestor, moved, now), now));
            } else {
                result.emplace_back(ancestor, moved);
            }
        } else if (pan && code == GestureKind::Pan) {
            // Only the position depends on the node's origin; the translation is a difference and
            // stays the same.
            const ev::Pan moved{shifted(pan->at, offset), pan->translation, pan->phase};
            update_pan(ancestor, moved, now);
            append(result, bubble(ancestor, code, recognition(ancestor, moved, now), now));
        } else {
            result.push_back(std::move(pair));
        }
    }
    return result;
}

} // namespace

Routed route(NodeId target, Event event, GestureTime now) {
    const auto code = gesture_kind_of(event);
    const NodeId node = code ? handling_node(target, *code) : target;
    if (const auto* pan = event.get<ev::Pan>()) {
        // The tracker takes the sample before the events are returned, so a handler that reads the
        // velocity gets one that includes this input.
        update_pan(node, *pan, now);
        return bubble(node, GestureKind::Pan, recognition(node, event, now), now);
    }
    if (const auto* scroll = event.get<ev::Scroll>()) {
        // Falls through to the end, where the scroll itself is passed on unchanged.
        track_scroll(node, scroll->phase, scroll->delta.x, scroll->delta.y, now);
    } else if (event.is(EventKind::Press)) {
        return recognition(node, event, now);
    } else if (event.is(EventKind::Tap) && has_record(node)) {
        return bubble(node, GestureKind::Tap, recognition(node, event, now), now);
    }
    Routed routed;
    routed.emplace_back(node, std::move(event));
    return routed;
}

Routed route_now(NodeId target, Event event) { return route(target, std::move(event), GestureClock::now()); }

void apply_state_event(NodeId target, const ev::Swipe& state) {
    set_pending_velocity(handling_node(target, state.gesture), state.gesture, state.velocity);
}

void cancel_in_disabled_subtrees() {
    // Works on a copy of the keys, because the handlers run by `deliver` may add or remove
    // records.
    const auto nodes = tracked_nodes();
    if (nodes.empty()) return;
    const auto now = GestureClock::now();
    for (const NodeId node : nodes) {
        if (!with_tree([&](InputTree& tree) { return tree.is_disabled(node); })) continue;
        auto routed = step_existing(node, [&](GestureRecord& record, GestureOutputs& outputs) {
            on_cancel(record, now, outputs);
        });
        if (routed) deliver(std::move(*routed));
    }
}

} // namespace kuv::gesture
