// The framework's basic layout delegates (pass-through, centred,
// decoration, stacks and flows), the helpers they share, and the per-thread
// layout map through which the tree tells a node its placed size.
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kuv {

// Reactive and keyed regions, spacers and pages: the first child at its
// measured size.
class PassThroughDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
};

// A window's root: the content, its first child, as the pass-through
// places it. What comes after it lies over the window (a cover): it is
// placed with no size at the origin, so that its own layout runs and places
// what it holds over the size it was told.
class WindowRootDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
};

// Outline cells: the first child centred vertically, never taller than the bounds.
class CentredDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width,
                                   double height) const override;
};

// Decoration modifier nodes: the first child fills the bounds.
class DecorationDelegate final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width,
                                   double height) const override;
};

enum class StackAlignment : std::uint8_t { Start = 0, Centre = 1, End = 2, Baseline = 3 };

class StackLayout final : public LayoutDelegate {
public:
    StackLayout(double spacing, StackAlignment alignment, bool horizontal)
        : m_spacing(spacing), m_alignment(alignment), m_horizontal(horizontal) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width,
                                   double height) const override;

private:
    double m_spacing;
    StackAlignment m_alignment;
    bool m_horizontal;
};

// Row alignment bytes: 0 top, 1 centre, 2 bottom, 3 centre.
class FlowLayout final : public LayoutDelegate {
public:
    FlowLayout(double spacing, double row_spacing, std::uint8_t row_alignment, bool grid)
        : m_spacing(spacing), m_row_spacing(row_spacing), m_row_alignment(row_alignment), m_grid(grid) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;

private:
    double m_spacing;
    double m_row_spacing;
    std::uint8_t m_row_alignment;
    bool m_grid;
};

namespace layout {

// The children a stack or flow lays out: group children replaced, in
// place and to any depth, by their own children.
std::vector<NodeId> flatten_children(Subview& subviews, Children children);

// A weight not greater than 0 counts as 1.
double effective_weight(const LayoutTraits& traits);

using SizeCallback = std::function<void(double width, double height)>;

// The per-thread layout map: the tree's placing step calls a node's
// callback with its new size each time it places the node.
void set_node_layout(NodeId node, std::shared_ptr<const SizeCallback> callback);
// Does nothing when the node has none or the thread is being torn down.
void forget_node(NodeId node);
std::shared_ptr<const SizeCallback> node_layout(NodeId node);

} // namespace layout

} // namespace kuv
