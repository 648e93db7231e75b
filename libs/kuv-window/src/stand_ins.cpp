/*
 * Answers the current build scope with the current window's root.
 */
#include "stand_ins.hpp"

#include <kuv/core/core_state.hpp>


namespace kuv::stand_in {

std::optional<NodeId> scope_current_node() { return current_window_root(); }

} // namespace kuv::stand_in
