// The least that the event pump and tree installation need of modules built
// later (navigation, images, lists, toolbars, gestures, lifecycle). Each is
// replaced by its module's real operation; docs/ARCHITECTURE.md lists them.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace kuv::stand_in {

void nav_reset();
void nav_publish_current_route();
void nav_refresh_native();
void nav_system_back();
std::uint64_t toolbar_command_id(std::uint64_t action);
void set_toolbar_item_value(const ev::ToolbarItem& item);
void lifecycle(std::uint8_t phase);
void gesture_apply_state(NodeId node, const Event& event);
std::vector<std::pair<NodeId, Event>> gesture_route(NodeId node, Event event, double now);
// Seconds since a process-wide start instant fixed on first use.
double monotonic_seconds();

} // namespace kuv::stand_in
