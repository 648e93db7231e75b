// The gesture records of the thread's framework state, keyed by node.
#pragma once

#include <kuv/core/gesture.hpp>
#include <kuv/core/node_id.hpp>

#include <unordered_map>

namespace kuv::detail {

using GestureTable = std::unordered_map<NodeId, GestureRecord>;

} // namespace kuv::detail
