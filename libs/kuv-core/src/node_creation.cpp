/*
 * Creates tree nodes and, in the child variants, appends them to a parent. The creation functions
 * funnel into one helper that hands the node to the tree together with the current reactive owner;
 * they differ in the layout delegate, in whether the node has a native view and in the measure
 * boundary.
 */
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv {
namespace tree {
namespace {

NodeId create(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
              const LayoutTraits& traits, NativeView native, MeasureBoundary boundary) {
    // The owner is read at the moment of creation, so call this inside the scope the node should
    // belong to.
    return with_tree([&](NodeTree& tree) {
        return tree.create_node(kind, props, std::move(delegate), traits, native, boundary, current_owner());
    });
}

} // namespace

NodeId create_node(std::string_view kind, const AnyValue& props, const LayoutTraits& traits) {
    // Each node gets its own intrinsic delegate, so no layout state is shared between nodes.
    return create(kind, props, std::make_shared<IntrinsicDelegate>(), traits, NativeView::Own, MeasureBoundary::Passes);
}

NodeId create_node_with_state(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> state,
                              const LayoutTraits& traits, MeasureBoundary boundary) {
    return create(kind, props, std::move(state), traits, NativeView::Own, boundary);
}

NodeId create_layout_node(std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits, MeasureBoundary boundary) {
    // A pure layout node has empty props and no native view; its delegate does the work.
    return create("kuv.layout", AnyValue{}, std::move(delegate), traits, NativeView::Without, boundary);
}

} // namespace tree

namespace {
NodeId attached(NodeId parent, NodeId child) {
    // The child already exists in the tree here, and its id is returned to allow chaining.
    tree::append_child(parent, child);
    return child;
}
} // namespace

NodeId create_child(NodeId parent, std::string_view kind, const AnyValue& props, const LayoutTraits& traits) {
    return attached(parent, tree::create_node(kind, props, traits));
}

NodeId create_child_with_state(NodeId parent, std::string_view kind, const AnyValue& props,
                               std::shared_ptr<LayoutDelegate> state, const LayoutTraits& traits, MeasureBoundary boundary) {
    return attached(parent, tree::create_node_with_state(kind, props, std::move(state), traits, boundary));
}

NodeId create_layout_child(NodeId parent, std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits,
                           MeasureBoundary boundary) {
    return attached(parent, tree::create_layout_node(std::move(delegate), traits, boundary));
}

} // namespace kuv
