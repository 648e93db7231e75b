// The UI event queue and its pump.
//
// Events are never handled inside the call that posts them while the tree is
// in use: they wait in the thread's queue and the pump (`flush_events`)
// handles them first in, first out. Dialog answers and lifecycle events are
// the kernel's; other application events go to the routes the libraries above
// registered (kuv/core/pump_hooks.hpp); everything else is a node event:
// focus hand-over, gesture state, input kind, the disabled filter, gesture
// recognition, then `dispatch_event`. Each pass ends with the reactive effect
// drain and the registered end-of-pass steps (navigation publishes its route
// there); passes repeat while events remain.
//
// Every tree access ends with the epilogue: events first (only when some were
// posted meanwhile), deferred callbacks second (always). `run_deferred` is
// not re-entered: a deferred callback that uses the tree (whose epilogue
// would run it again) leaves what it defers to the running loop, so deferred
// callbacks run in deferral order. A tree call made while the pump dispatches
// an event still runs the deferred callbacks at that point, so a callback
// deferred before a node event runs before that event's handlers.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>

#include <optional>

namespace kuv {

// Entry of the toolkit's native events; the list module may consume or
// replace list events first.
void event_sink(std::optional<NodeId> target, Event event);

// Queues one event (after showing it to the action observer) and pumps at
// once when the tree is free.
void post_event(std::optional<NodeId> target, Event event);

// Drains the queue; returns at once when a pump is already running.
void flush_events();

// Runs deferred callbacks, contained, until none is left.
void run_deferred();

// Delivers one event to the handlers of a node, all inside one reactive batch.
void dispatch_event(std::optional<NodeId> target, const Event& event);

// What follows every tree access: pump events when some were posted while
// the tree was in use, then run the deferred callbacks.
void pump_epilogue();

} // namespace kuv
