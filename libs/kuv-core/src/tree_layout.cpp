/*
 * Passes layout work to the installed tree. Marking, requesting and running a layout are separate
 * steps here, and `relayout` joins the last two in one hold of the tree.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::tree {

void request_layout() {
    with_tree([](LayoutTree& tree) { tree.request_layout(); });
}

void layout_if_needed() {
    with_tree([](LayoutTree& tree) { tree.layout_if_needed(); });
}

void relayout() {
    with_tree([](LayoutTree& tree) {
        tree.request_layout();
        tree.layout_if_needed();
    });
}

void mark_needs_layout(NodeId node) {
    with_tree([&](LayoutTree& tree) { tree.mark_needs_layout(node); });
}

void invalidate_layout(NodeId node) {
    // Does not run the layout itself; that is left to a later `layout_if_needed`.
    with_tree([&](LayoutTree& tree) {
        tree.mark_needs_layout(node);
        tree.request_layout();
    });
}

bool invalidate_all_layout() {
    // The result tells whether the tree could be reached, not whether a layout changed.
    return try_with_tree([](LayoutTree& tree) {
        tree.mark_all_needs_layout();
        tree.layout_if_needed();
    });
}

void set_viewport_size(double width, double height) {
    with_tree([&](LayoutTree& tree) { tree.set_viewport_size(width, height); });
}

} // namespace kuv::tree
