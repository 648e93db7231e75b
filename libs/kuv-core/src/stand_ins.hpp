// The least that the event pump and tree installation need of modules built
// later (navigation, images, lists, toolbars, lifecycle). Each is
// replaced by its module's real operation; docs/ARCHITECTURE.md lists them.
#pragma once

#include <kuv/core/node_id.hpp>

#include <optional>

namespace kuv::stand_in {

void frame_set_paused(bool paused);
void frame_forget_node(NodeId node);
std::optional<NodeId> scope_current_node();
// Seconds since a process-wide start instant fixed on first use.
double monotonic_seconds();

} // namespace kuv::stand_in
