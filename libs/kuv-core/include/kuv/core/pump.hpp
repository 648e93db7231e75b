// The UI event queue and its pump.
//
// Events are never handled inside the call that posts them while the tree is
// in use: they wait in the thread's queue and the pump (`flush_events`)
// handles them first in, first out. Each pass ends with the reactive effect
// drain and the navigation refresh; passes repeat while events remain.
// Every tree access ends with the epilogue: events first (only when some were
// posted meanwhile), deferred callbacks second (always).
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
