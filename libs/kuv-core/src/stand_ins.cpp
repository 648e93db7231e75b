/*
 * Answers for the current scope with the current window's root, and counts seconds on the steady
 * clock, which wall-clock changes do not move.
 */
#include "stand_ins.hpp"

#include <kuv/core/core_state.hpp>

#include <chrono>

namespace kuv::stand_in {

std::optional<NodeId> scope_current_node() { return current_window_root(); }

double monotonic_seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace kuv::stand_in
