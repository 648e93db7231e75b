// The least that the event pump and tree installation need of modules built
// later (navigation, images, lists, toolbars, gestures). Each is
// replaced by its module's real operation; docs/ARCHITECTURE.md lists them.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node();
void gesture_apply_state(NodeId node, const Event& event);
std::vector<std::pair<NodeId, Event>> gesture_route(NodeId node, Event event, double now);
// Seconds since a process-wide start instant fixed on first use.
double monotonic_seconds();

} // namespace kuv::stand_in
