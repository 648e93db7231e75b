/*
 * Turns an offered size into a node's own size, and final bounds into the frame of a wrapped
 * child, adding insets, alignment, limits, a fixed ratio or centring on the way. Measuring hands
 * an adjusted offer down to the child and adjusts the answer on the way up; an offer may lack a
 * dimension. Placing keeps no result from measuring: where a child's size is needed it is asked
 * for again against the bounds, so a change to one method's arithmetic usually needs the same
 * change in the other. The methods are const, and an empty child list is handled before the first
 * child is read.
 */
#include <kuv/layout/wrapper_layouts.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// An absent length stays absent, so a child still learns that nothing was offered. A present
// length gives a present result, which is why callers that pass a plain double may dereference it
// at once. The floor at 0 matters when the insets exceed the length: 10 less 24 gives 0, not -14.
std::optional<double> less(std::optional<double> length, double insets) {
    if (!length) return std::nullopt;
    return std::max(*length - insets, 0.0);
}

// An axis that fills takes at least what it is offered; a child length that
// is not a number gives the offer.
double filled(bool fills, std::optional<double> proposed, double child) {
    // Without an offer there is nothing to fill, so the child's own length stands even on a
    // filling axis.
    if (!fills || !proposed) return child;
    // The test for NaN has to come before std::max, which returns its first argument when the
    // comparison fails and so would pass the NaN on. An offer of 100 gives 100 for a child of 30
    // and 130 for a child of 130.
    return std::isnan(child) ? *proposed : std::max(child, *proposed);
}

// Asks for the baseline at the size the child answers for the offer, not at the offer itself.
// Nothing is added for the child's position, so the result counts from the child's own top.
std::optional<double> measured_baseline(Subview& subviews, NodeId child, double width, double height) {
    const Size size = subviews.measure(child, {width, height});
    return subviews.baseline(child, size.width, size.height);
}

} // namespace

AlignmentFactors AlignmentFactors::of(std::uint8_t alignment) {
    static constexpr double factors[] = {0, 0.5, 1};
    // The remainder picks the first factor and the quotient the second: 5 gives 1 and 0.5. The cap
    // keeps values from 9 up inside the table, so 10 gives 0.5 and 1; the remainder needs no cap.
    return {factors[alignment % 3], factors[std::min<std::uint8_t>(alignment / 3, 2)]};
}

// With insets of 10 on both sides, an offer of 100 reaches the child as 80, and an answer of 80 is
// reported as 100. An offer of 15 reaches it as 0, yet the result is still at least 20, because
// the insets are added back in full.
Size PaddingLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    const double across = m_insets.leading + m_insets.trailing;
    const double down = m_insets.top + m_insets.bottom;
    if (children.empty()) return {across, down};
    const Size size = subviews.measure(children.front(), {less(proposal.width, across), less(proposal.height, down)});
    return {size.width + across, size.height + down};
}

void PaddingLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Size size = subviews.measure(children.front(), {*less(bounds.width, m_insets.leading + m_insets.trailing),
                                                          *less(bounds.height, m_insets.top + m_insets.bottom)});
    // The child keeps the size it answered, so room it leaves over stays at the trailing and
    // bottom edges, and a child larger than the inset box runs past it.
    subviews.place(children.front(), {bounds.x + m_insets.leading, bounds.y + m_insets.top, size.width, size.height});
}

std::optional<double> PaddingLayout::baseline(Subview& subviews, Children children, double width,
                                              double height) const {
    if (children.empty()) return std::nullopt;
    const auto inner = subviews.baseline(children.front(), *less(width, m_insets.leading + m_insets.trailing),
                                         *less(height, m_insets.top + m_insets.bottom));
    if (!inner) return std::nullopt;
    // The child counts its baseline from its own top, which stands one top inset below the top of
    // this node.
    return *inner + m_insets.top;
}

// Takes the child's size as it is. The factors have an effect only in place, once the bounds turn
// out larger than the child.
Size AlignLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    return children.empty() ? Size{} : subviews.measure(children.front(), proposal);
}

void AlignLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Size size = subviews.measure(children.front(), {bounds.width, bounds.height});
    // The free room times the factor gives the offset: a child of 30 in 100 with factor 0.5 stands
    // at 35. The floor at 0 keeps a child larger than the bounds at the leading or top edge
    // instead of moving it to a negative position.
    subviews.place(children.front(), {std::max(bounds.width - size.width, 0.0) * m_factors.x,
                                      std::max(bounds.height - size.height, 0.0) * m_factors.y, size.width,
                                      size.height});
}

std::optional<double> AlignLayout::baseline(Subview& subviews, Children children, double width,
                                            double height) const {
    if (children.empty()) return std::nullopt;
    const Size size = subviews.measure(children.front(), {width, height});
    const auto inner = subviews.baseline(children.front(), size.width, size.height);
    if (!inner) return std::nullopt;
    // Adds the same vertical offset that place gives the child, so the two expressions have to
    // change together.
    return *inner + std::max(height - size.height, 0.0) * m_factors.y;
}

Size OverlayLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    if (children.empty()) return {};
    // The later children have no say in the size here, but place still gives them a frame, which
    // may be larger than the bounds.
    if (m_first_child_only) return subviews.measure(children.front(), proposal);
    Size largest;
    for (NodeId child : layout::flatten_children(subviews, children)) {
        const Size size = subviews.measure(child, proposal);
        // Width and height are taken separately, so the result may match no single child: 50x10
        // and 20x40 give 50x40.
        largest = {std::max(largest.width, size.width), std::max(largest.height, size.height)};
    }
    return largest;
}

void OverlayLayout::place(Subview& subviews, Children children, Rect bounds) const {
    for (NodeId child : layout::flatten_children(subviews, children)) {
        const Size size = subviews.measure(child, {bounds.width, bounds.height});
        // Unlike AlignLayout, the free room is not held at 0: a child of 140 in 100 with factor
        // 0.5 stands at -20 and overhangs both sides equally.
        subviews.place(child, {(bounds.width - size.width) * m_factors.x, (bounds.height - size.height) * m_factors.y,
                               size.width, size.height});
    }
}

Size FillLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    const Size child = children.empty() ? Size{} : subviews.measure(children.front(), proposal);
    return {filled(m_horizontal, proposal.width, child.width), filled(m_vertical, proposal.height, child.height)};
}

// A filling axis takes the given length exactly, even where the child measured larger, while
// measure lets a larger child win. place and baseline share this step so that the baseline is
// asked for at the size the child is given.
Size FillLayout::placed_size(Size measured, double width, double height) const {
    return {m_horizontal ? width : measured.width, m_vertical ? height : measured.height};
}

void FillLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Size size = placed_size(subviews.measure(children.front(), {bounds.width, bounds.height}), bounds.width,
                                  bounds.height);
    subviews.place(children.front(), {0, 0, size.width, size.height});
}

std::optional<double> FillLayout::baseline(Subview& subviews, Children children, double width, double height) const {
    if (children.empty()) return std::nullopt;
    const Size size = placed_size(subviews.measure(children.front(), {width, height}), width, height);
    return subviews.baseline(children.front(), size.width, size.height);
}

// A fixed dimension replaces the offer on the way down and the child's answer on the way up. With
// a width of 50 the child is offered 50, and the result is 50 even if it answers 70. A dimension
// that is not fixed passes through both ways.
Size FrameLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    if (children.empty()) return {m_frame.width.value_or(0), m_frame.height.value_or(0)};
    const Size size = subviews.measure(children.front(), {m_frame.width ? m_frame.width : proposal.width,
                                                          m_frame.height ? m_frame.height : proposal.height});
    return {m_frame.width.value_or(size.width), m_frame.height.value_or(size.height)};
}

void FrameLayout::place(Subview& subviews, Children children, Rect bounds) const {
    // The child is not measured here: it gets the bounds as they are, so one smaller than the
    // frame is given the whole frame.
    if (!children.empty()) subviews.place(children.front(), bounds);
}

std::optional<double> FrameLayout::baseline(Subview& subviews, Children children, double width,
                                            double height) const {
    if (children.empty()) return std::nullopt;
    return subviews.baseline(children.front(), width, height);
}

// MaxWidth and MinWidth return from inside the switch; MinHeight breaks out of it and is handled
// by the code below.
Size SizeLimitLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    switch (m_limit) {
    case SizeLimit::MaxWidth: {
        // Without an offer the limit itself becomes the offer. With a limit of 300, an offer of
        // 500 gives 300, an offer of 200 stays 200 and no offer gives 300.
        const double cap = proposal.width ? std::min(*proposal.width, m_value) : m_value;
        if (children.empty()) return {};
        const Size size = subviews.measure(children.front(), {cap, proposal.height});
        // A child that answers more than the cap is reported at the cap, and place cuts its frame
        // in the same way.
        return {std::min(size.width, cap), size.height};
    }
    case SizeLimit::MinWidth: {
        if (children.empty()) return {m_value, 0};
        // Only a present offer is raised. An absent one stays absent, so the child may answer its
        // natural width, and the minimum is then applied to that answer. The proposal is a copy,
        // so changing it does not reach the caller.
        if (proposal.width) proposal.width = std::max(*proposal.width, m_value);
        const Size size = subviews.measure(children.front(), proposal);
        return {std::max(size.width, m_value), size.height};
    }
    case SizeLimit::MinHeight: break;
    }
    if (children.empty()) return {0, m_value};
    if (proposal.height) proposal.height = std::max(*proposal.height, m_value);
    const Size size = subviews.measure(children.front(), proposal);
    return {size.width, std::max(size.height, m_value)};
}

void SizeLimitLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const NodeId child = children.front();
    switch (m_limit) {
    case SizeLimit::MaxWidth: {
        // Applies the cap again, now to the bounds: in 500 with a limit of 300 the child gets at
        // most 300 and stands at the leading edge.
        const double cap = std::min(bounds.width, m_value);
        const Size size = subviews.measure(child, {cap, bounds.height});
        subviews.place(child, {0, 0, std::min(size.width, cap), size.height});
        return;
    }
    case SizeLimit::MinWidth: {
        // The minimum holds even against the bounds: a child with a minimum of 120 in bounds of 80
        // is placed 120 wide and overhangs. Its height is measured at that raised width, since it
        // may depend on it.
        const double width = std::max(bounds.width, m_value);
        subviews.place(child, {0, 0, width, subviews.measure(child, {width, bounds.height}).height});
        return;
    }
    case SizeLimit::MinHeight: break;
    }
    // The mirror image of MinWidth: the height is raised first, then the width is measured at that
    // height.
    const double height = std::max(bounds.height, m_value);
    subviews.place(child, {0, 0, subviews.measure(child, {bounds.width, height}).width, height});
}

std::optional<double> SizeLimitLayout::baseline(Subview& subviews, Children children, double width,
                                                double height) const {
    if (children.empty()) return std::nullopt;
    if (m_limit != SizeLimit::MinHeight) return measured_baseline(subviews, children.front(), width, height);
    // place gives the child the raised height, so its baseline has to be asked for at that height
    // and not at the one passed in.
    const double raised = std::max(height, m_value);
    const Size size = subviews.measure(children.front(), {width, raised});
    return subviews.baseline(children.front(), size.width, raised);
}

Size ContextMenuLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    return children.empty() ? Size{} : subviews.measure(children.front(), proposal);
}

void ContextMenuLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    subviews.place(children.front(), {0, 0, bounds.width, bounds.height});
    // measure never asks the later children, so they add nothing to the size; here they still get
    // a frame, the default one, so that they are placed at all.
    for (const NodeId later : children.subspan(1)) subviews.place(later, {});
}

std::optional<double> ContextMenuLayout::baseline(Subview& subviews, Children children, double width,
                                                  double height) const {
    if (children.empty()) return std::nullopt;
    return subviews.baseline(children.front(), width, height);
}

// The children are not asked: the size comes from the offer and the ratio alone, or from the node
// itself when nothing is offered.
Size AspectRatioLayout::measure(Subview& subviews, Children, Proposal proposal) const {
    if (proposal.width && proposal.height) {
        // Picks the side that limits the box. With a ratio of 2, an offer of 300x100 is too wide
        // and gives 200x100, while 100x100 gives 100x50. An offer of zero height also ends in a
        // zero size: a positive width divides to infinity and takes this branch, and 0/0 compares
        // false and takes the next.
        if (*proposal.width / *proposal.height > m_ratio) return {m_ratio * *proposal.height, *proposal.height};
        return {*proposal.width, *proposal.width / m_ratio};
    }
    if (proposal.width) return {*proposal.width, *proposal.width / m_ratio};
    if (proposal.height) return {m_ratio * *proposal.height, *proposal.height};
    return subviews.intrinsic_size(proposal);
}

void AspectRatioLayout::place(Subview& subviews, Children children, Rect bounds) const {
    // Every child gets the full bounds; the ratio is not applied a second time, so bounds of
    // another shape reach the children as they are.
    for (NodeId child : children) subviews.place(child, {0, 0, bounds.width, bounds.height});
}

std::optional<double> AspectRatioLayout::baseline(Subview& subviews, Children children, double width,
                                                  double height) const {
    if (children.empty()) return std::nullopt;
    return subviews.baseline(children.front(), width, height);
}

// Looks for the plain_row trait on the content and then down its chain of single children, at most
// eight nodes in all. The first node that has it drops the vertical insets and the minimum height
// but keeps the horizontal insets. The child list must not be empty, since its front is read
// unchecked.
ListCellLayout::Effective ListCellLayout::effective(Subview& subviews, Children children) const {
    NodeId node = children.front();
    for (int depth = 0; depth < 8; ++depth) {
        if (subviews.traits(node).plain_row) return {{0, m_insets.leading, 0, m_insets.trailing}, 0};
        const auto below = subviews.children(node);
        // A node with no child or with several ends the search, and the cell keeps its regular
        // insets and minimum height.
        if (below.size() != 1) break;
        node = below.front();
    }
    return {m_insets, m_min_height};
}

Size ListCellLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    if (children.empty()) return {};
    const auto [insets, min_height] = effective(subviews, children);
    const double across = insets.leading + insets.trailing;
    const double down = insets.top + insets.bottom;
    const Size size = subviews.measure(children.front(), {less(proposal.width, across), less(proposal.height, down)});
    // The minimum applies to the whole cell, insets included: content of 20 with insets of 8 and 8
    // comes to 36, which a minimum of 44 raises to 44.
    return {size.width + across, std::max(size.height + down, min_height)};
}

void ListCellLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Insets insets = effective(subviews, children).insets;
    const double inner_width = std::max(bounds.width - insets.leading - insets.trailing, 0.0);
    const double inner_height = std::max(bounds.height - insets.top - insets.bottom, 0.0);
    // No height is offered, so the child answers the height it wants at this width, which may be
    // more than the cell has.
    const double child_height = subviews.measure(children.front(), {inner_width, std::nullopt}).height;
    // The child fits between the insets and is centred there. A cell of 44 with insets of 8 leaves
    // 28, so a child of 20 stands at 8 + 4 = 12.
    if (inner_height >= child_height) {
        subviews.place(children.front(), {insets.leading, insets.top + (inner_height - child_height) * 0.5,
                                          inner_width, child_height});
        return;
    }
    // The child does not fit between the insets, so the vertical ones give way and it is centred
    // in the whole height: 36 in a cell of 44 stands at 4. A child of 60 is cut to 44 and stands
    // at 0.
    const double height = std::min(child_height, bounds.height);
    subviews.place(children.front(),
                   {insets.leading, std::max((bounds.height - height) * 0.5, 0.0), inner_width, height});
}

std::optional<double> ListCellLayout::baseline(Subview& subviews, Children children, double width,
                                               double height) const {
    if (children.empty()) return std::nullopt;
    return measured_baseline(subviews, children.front(), width, height);
}

Size CardContentLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    if (children.empty()) return {proposal.width.value_or(0.0), 0.0};
    // The offered height is dropped on purpose of this layout's rule: content is as tall as it
    // wants to be at the given width.
    const Size content = subviews.measure(children.front(), {proposal.width, std::nullopt});
    return {proposal.width ? std::max(*proposal.width, content.width) : content.width, content.height};
}

void CardContentLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Size content = subviews.measure(children.front(), {bounds.width, std::nullopt});
    // The content gets the full width but keeps its own height at the top, so spare height stays
    // empty below it and taller content runs past the bounds.
    subviews.place(children.front(), {0, 0, bounds.width, content.height});
}

} // namespace kuv
