// How the event pump hands raw input to the recognisers: the node that
// handles the gesture is resolved, its recogniser runs, timer requests become
// main-thread tasks, and what the node does not keep (`gesture::handles`)
// bubbles to the nearest ancestor registered for it, shifted by the node's
// offset in it; scrolls only feed the scroll tracker. The tap (300 ms) and
// long-press (500 ms) timers are tasks around `sleep`; a timer whose node has
// no record any more, or whose token is stale, does nothing. A bubbled pan
// end finishes the ancestor's pan tracker through that ended update itself,
// which takes the pending velocity there.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/gesture/recognisers.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kuv::gesture {

using Routed = std::vector<std::pair<NodeId, Event>>;

// The events to dispatch for a click, press, pan or scroll input, in order.
Routed route(NodeId target, Event event, GestureTime now);
// The same at the current time: what the pump calls.
Routed route_now(NodeId target, Event event);

// Stores the velocity that a gesture-state event carries for the node that
// handles its gesture.
void apply_state_event(NodeId target, const ev::Swipe& state);

// Ends the gestures in flight on every node that is now disabled, delivering
// what the cancel gives (a release of a press in progress).
void cancel_in_disabled_subtrees();

} // namespace kuv::gesture
