#include "stand_ins.hpp"

#include <kuv/base/log.hpp>

#include <chrono>

namespace kuv::stand_in {

void nav_reset() {}
void nav_publish_current_route() {}
void nav_refresh_native() {}
void nav_system_back() { log::debug("kuv_core", "kuv: system back with no enabled handler; releasing it"); }
std::uint64_t toolbar_command_id(std::uint64_t action) { return action; }
void set_toolbar_item_value(const ev::ToolbarItem&) {}
void lifecycle(std::uint8_t phase) { log::debug("kuv_core::lifecycle", "lifecycle phase {}", phase); }
void gesture_apply_state(NodeId, const Event&) {}
std::vector<std::pair<NodeId, Event>> gesture_route(NodeId node, Event event, double) {
    std::vector<std::pair<NodeId, Event>> routed;
    routed.emplace_back(node, std::move(event));
    return routed;
}

double monotonic_seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace kuv::stand_in
