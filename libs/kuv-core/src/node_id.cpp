/*
 * Formats a node id's packed value as text for debugging.
 */
#include <kuv/core/node_id.hpp>

#include <fmt/format.h>

namespace kuv {

std::string NodeId::debug() const { return fmt::format("NodeId({})", packed()); }

} // namespace kuv
