// Node creation for pieces: create the node through the installed tree
// (recording the current reactive owner on it), pump, then attach it as the
// last child of the parent and pump again. Code run by the first pump sees
// the node before it has a parent.
#pragma once

#include <kuv/core/node_tree.hpp>

#include <memory>
#include <string_view>

namespace kuv {

// A leaf control with the intrinsic delegate and a native view.
NodeId create_child(NodeId parent, std::string_view kind, const AnyValue& props, const LayoutTraits& traits = {});

// A node whose state object (its layout delegate) the node keeps alive.
NodeId create_child_with_state(NodeId parent, std::string_view kind, const AnyValue& props,
                               std::shared_ptr<LayoutDelegate> state, const LayoutTraits& traits = {},
                               MeasureBoundary boundary = MeasureBoundary::Passes);

// A "kuv.layout" node without a native view, laid out by the delegate.
NodeId create_layout_child(NodeId parent, std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits = {},
                           MeasureBoundary boundary = MeasureBoundary::Passes);

namespace tree {

// The creation steps alone (one guarded access each), without attaching.
NodeId create_node(std::string_view kind, const AnyValue& props, const LayoutTraits& traits = {});
NodeId create_node_with_state(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> state,
                              const LayoutTraits& traits = {}, MeasureBoundary boundary = MeasureBoundary::Passes);
NodeId create_layout_node(std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits = {},
                          MeasureBoundary boundary = MeasureBoundary::Passes);

} // namespace tree

} // namespace kuv
