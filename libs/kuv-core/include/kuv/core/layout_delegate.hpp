// The contract between the tree's layout pass and the nodes' layout
// delegates. Every node's state object is its delegate: the tree asks it to
// measure the node, to place the node's children and to report the node's
// first text baseline. A delegate never sees native views; it works through
// the `Subview` proxy the tree hands it and through the children's
// `LayoutTraits`. Node creation gives a leaf control the intrinsic delegate;
// the framework's other delegates live in kuv-layout.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>

#include <optional>
#include <span>
#include <vector>

namespace kuv {

// An absent dimension asks for the natural size in that dimension.
struct Proposal {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

// The child proxy the tree passes to every delegate operation.
class Subview {
public:
    virtual ~Subview() = default;
    virtual Size measure(NodeId child, Proposal proposal) = 0;
    // Mirrored horizontally inside the parent in right-to-left layout.
    virtual void place(NodeId child, Rect frame) = 0;
    virtual void place_unmirrored(NodeId child, Rect frame) = 0;
    virtual LayoutTraits traits(NodeId child) = 0;
    virtual std::vector<NodeId> children(NodeId child) = 0;
    // A hidden child takes no room: no size, and no gap beside it.
    virtual bool hidden(NodeId child) = 0;
    // The natural size of the node being laid out.
    virtual Size intrinsic_size(Proposal proposal) = 0;
    virtual std::optional<double> baseline(NodeId child, double width, double height) = 0;
    // Tells a scroll view the size of its content.
    virtual void content_size(double width, double height) = 0;
    virtual double scroll_bar_thickness(bool vertical) = 0;
    // A stack's content is longer than its bounds.
    virtual void overflow(double length) = 0;
};

using Children = std::span<const NodeId>;

class LayoutDelegate {
public:
    virtual ~LayoutDelegate() = default;
    virtual Size measure(Subview& subviews, Children children, Proposal proposal) const = 0;
    // Gives every child its frame inside the node's bounds.
    virtual void place(Subview& subviews, Children children, Rect bounds) const = 0;
    // The offset of the first text baseline from the node's top.
    virtual std::optional<double> baseline(Subview&, Children, double, double) const { return std::nullopt; }
};

// The state `create_child` gives every node: its own natural size, no children placed.
class IntrinsicDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children, Proposal proposal) const override;
    void place(Subview&, Children, Rect) const override {}
};

} // namespace kuv
