// How native signals reach the framework: every handler turns what happened
// into one `Event` for one node key and hands it to the event sink that the
// framework installed on the thread. The toolkit keeps no queue; events
// delivered before a sink exists are dropped.
//
// Node keys are `NodeId::packed()` words; `kuv::no_target` (all bits set)
// addresses the application or its main window.
#pragma once

#include <kuv/core/event.hpp>

#include <cstdint>
#include <functional>

namespace kuv::gtk {

using EventSink = std::function<void(std::uint64_t node_key, Event event)>;

// Replaces the thread's sink.
void set_event_sink(EventSink sink);

// Hands the event to the sink synchronously. The sink may deliver further
// events or replace itself while it runs.
void deliver_event(std::uint64_t node_key, Event event);

} // namespace kuv::gtk
