// Wrappers whose mount is a function of the parent and the inner piece, and
// the behaviour wrappers that mount the inner piece and act on its node.
#pragma once

#include <kuv/core/piece.hpp>

#include <functional>
#include <memory>

namespace kuv {

using NodeWork = std::function<NodeId(NodeId parent, AnyPieceBox inner)>;

std::unique_ptr<Wrapper> work_wrapper(NodeWork work);

// Mounts the inner piece, then acts on its node, which stands for the piece.
std::unique_ptr<Wrapper> on_inner_node(std::function<void(NodeId)> act);

} // namespace kuv
