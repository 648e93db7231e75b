/*
 * Sizes and places scroll content, cards over a scrim, covers and children that fill their bounds.
 * The scroll layout measures its child with the scroll axis left open, makes room for a bar when
 * the content is too long, and reports the content size before placing the child. The others do
 * not measure their children at all: they derive each rectangle from the bounds or from the stored
 * size.
 */
#include <kuv/layout/wrapper_layouts.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// The scroll axis and the one across it, with their insets.
struct ScrollAxes {
    bool horizontal;
    Insets insets;

    double along_insets() const { return horizontal ? insets.leading + insets.trailing : insets.top + insets.bottom; }
    double across_insets() const { return horizontal ? insets.top + insets.bottom : insets.leading + insets.trailing; }
    double along(Size size) const { return horizontal ? size.width : size.height; }
    double across(Size size) const { return horizontal ? size.height : size.width; }
    std::optional<double> across(Proposal proposal) const { return horizontal ? proposal.height : proposal.width; }
    // The scroll axis is left open so that the child can answer its full length. Across it the
    // child gets the room inside the insets, not below zero, or no limit if none is known.
    Proposal content_proposal(std::optional<double> across_length) const {
        std::optional<double> inner;
        if (across_length) inner = std::max(*across_length - across_insets(), 0.0);
        return horizontal ? Proposal{std::nullopt, inner} : Proposal{inner, std::nullopt};
    }
    Size size(double along_length, double across_length) const {
        return horizontal ? Size{along_length, across_length} : Size{across_length, along_length};
    }
};

// Card and filling layouts take their proposal, an absent dimension as 0.
Size proposed_size(Proposal proposal) { return {proposal.width.value_or(0), proposal.height.value_or(0)}; }

} // namespace

Size ScrollContentLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    const ScrollAxes axes{m_horizontal, m_insets};
    const Size child =
        children.empty() ? Size{} : subviews.measure(children.front(), axes.content_proposal(axes.across(proposal)));
    // A proposed dimension is taken as it is; the child and insets decide only the absent ones.
    return {proposal.width.value_or(child.width + m_insets.leading + m_insets.trailing),
            proposal.height.value_or(child.height + m_insets.top + m_insets.bottom)};
}

void ScrollContentLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const ScrollAxes axes{m_horizontal, m_insets};
    const Size extent{bounds.width, bounds.height};
    double across = axes.across(extent);
    Size child = subviews.measure(children.front(), axes.content_proposal(across));
    // Only content that overflows gives up room for a bar. In a vertical scroll of 200, a child of
    // 195 with insets of 10 needs 205, so a bar of 15 narrows a width of 300 to 285, and the child
    // is measured again because its length may change.
    if (axes.along(child) + axes.along_insets() > axes.along(extent)) {
        const double thickness = subviews.scroll_bar_thickness(!m_horizontal);
        if (thickness > 0) {
            across = std::max(across - thickness, 0.0);
            child = subviews.measure(children.front(), axes.content_proposal(across));
        }
    }
    // Short content is stretched to the viewport: a child of 100 with insets of 10 in 200 is
    // placed 190 long, and 200 is reported, since the reported size includes the insets.
    const double along = std::max(axes.along(child) + axes.along_insets(), axes.along(extent));
    const Size content = axes.size(along - axes.along_insets(), std::max(across - axes.across_insets(), 0.0));
    const Size reported = axes.size(along, across);
    subviews.content_size(reported.width, reported.height);
    subviews.place(children.front(), {m_insets.leading, m_insets.top, content.width, content.height});
}

Size CardLayout::measure(Subview&, Children, Proposal proposal) const { return proposed_size(proposal); }

void CardLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const double w = bounds.width;
    const double h = bounds.height;
    subviews.place(children[0], {0, 0, w, h});
    if (children.size() < 2) return;
    // The outer minimum keeps the card inside small bounds. For a card that is not large, a width
    // of 800 gives 760, capped to 640, while a width of 300 gives 320, cut back to 300.
    const double width = std::min(w, std::min(std::max(w - 40, 320.0), m_large ? 1040.0 : 640.0));
    const double height = std::min(h, std::min(std::max(h - 80, 300.0), m_large ? 880.0 : 620.0));
    subviews.place(children[1], {std::floor((w - width) * 0.5), std::floor((h - height) * 0.5), width, height});
}

void StoredSizeLayout::place(Subview& subviews, Children children, Rect) const {
    // Two levels are read here: the shared pointer must not be null, while the optional it points
    // to may be empty.
    if (!*m_size) return;
    for (NodeId child : children) subviews.place(child, {0, 0, (*m_size)->width, (*m_size)->height});
}

Size FillingLayout::measure(Subview&, Children, Proposal proposal) const { return proposed_size(proposal); }

void FillingLayout::place(Subview& subviews, Children children, Rect bounds) const {
    for (NodeId child : children) subviews.place(child, {0, 0, bounds.width, bounds.height});
}

} // namespace kuv
