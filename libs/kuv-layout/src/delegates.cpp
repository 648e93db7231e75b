/*
 * Lays out wrappers around one main child, and supplies two helpers that the stack and flow
 * layouts share. The wrappers measure as their first child does under the same proposal, or as
 * zero without one, and differ in how they place it. The helpers flatten a child list and give the
 * weight by which spare room is shared.
 */
#include <kuv/layout/layout.hpp>

#include <algorithm>

namespace kuv {

namespace {

Size first_child_measure(Subview& subviews, Children children, Proposal proposal) {
    if (children.empty()) return {};
    return subviews.measure(children.front(), proposal);
}

} // namespace

Size PassThroughDelegate::measure(Subview& subviews, Children children, Proposal proposal) const {
    return first_child_measure(subviews, children, proposal);
}

void PassThroughDelegate::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    // Asked again with the final bounds, which may differ from the proposal seen in measure. The
    // child keeps the size it answers, even one larger than the bounds.
    const Size size = subviews.measure(children.front(), {bounds.width, bounds.height});
    subviews.place(children.front(), {0, 0, size.width, size.height});
}

Size WindowRootDelegate::measure(Subview& subviews, Children children, Proposal proposal) const {
    return first_child_measure(subviews, children, proposal);
}

void WindowRootDelegate::place(Subview& subviews, Children children, Rect bounds) const {
    PassThroughDelegate().place(subviews, children, bounds);
    if (children.empty()) return;
    // Later children are still placed, but with a default rectangle instead of a share of the
    // bounds.
    for (const NodeId over : children.subspan(1)) subviews.place(over, {});
}

Size CentredDelegate::measure(Subview& subviews, Children children, Proposal proposal) const {
    return first_child_measure(subviews, children, proposal);
}

void CentredDelegate::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    const Size size = subviews.measure(children.front(), {bounds.width, bounds.height});
    // Centres vertically only: in bounds 100 high a child of 40 goes to y = 30, while one of 120
    // starts at 0 and is cut to 100.
    const double y = std::max((bounds.height - size.height) * 0.5, 0.0);
    subviews.place(children.front(), {0, y, size.width, std::min(size.height, bounds.height)});
}

std::optional<double> CentredDelegate::baseline(Subview& subviews, Children children, double width,
                                                double height) const {
    if (children.empty()) return std::nullopt;
    const Size size = subviews.measure(children.front(), {width, height});
    return subviews.baseline(children.front(), size.width, size.height);
}

Size DecorationDelegate::measure(Subview& subviews, Children children, Proposal proposal) const {
    return first_child_measure(subviews, children, proposal);
}

void DecorationDelegate::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.empty()) return;
    subviews.place(children.front(), {0, 0, bounds.width, bounds.height});
}

std::optional<double> DecorationDelegate::baseline(Subview& subviews, Children children, double width,
                                                   double height) const {
    if (children.empty()) return std::nullopt;
    return subviews.baseline(children.front(), width, height);
}

namespace layout {

namespace {

// Depth first, so a group's children take the group's place in the order. The hidden test comes
// first: a hidden group drops everything beneath it.
void flatten_into(Subview& subviews, Children children, std::vector<NodeId>& out) {
    for (NodeId child : children) {
        if (subviews.hidden(child)) continue;
        if (subviews.traits(child).group) {
            const auto nested = subviews.children(child);
            flatten_into(subviews, nested, out);
        } else {
            out.push_back(child);
        }
    }
}

} // namespace

std::vector<NodeId> flatten_children(Subview& subviews, Children children) {
    std::vector<NodeId> flat;
    flat.reserve(children.size());
    flatten_into(subviews, children, flat);
    return flat;
}

// A weight of zero or less counts as 1, so a sum over at least one child is positive and can be
// divided by.
double effective_weight(const LayoutTraits& traits) { return traits.weight > 0 ? traits.weight : 1.0; }

} // namespace layout

} // namespace kuv
