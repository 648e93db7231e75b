#include "stand_ins.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>

#include <chrono>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node() { return current_window_root(); }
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
