/*
 * Lays children out one after another along a horizontal or vertical axis, dividing the length
 * between fixed, rest-taking and flexible ones. measure, place and baseline each run size_children
 * afresh with their own proposal, so a change to the sizing rules reaches all three. Axis turns
 * widths and heights into lengths along and across the stack, which lets the same arithmetic serve
 * both directions. Baselines are asked for only after sizing, because they depend on each child's
 * final size.
 */
#include <kuv/layout/layout.hpp>

#include <algorithm>

namespace kuv {

namespace {

// A stack seen along its axis: lengths and proposals in axis terms.
struct Axis {
    bool horizontal;

    double along(Size size) const { return horizontal ? size.width : size.height; }
    double across(Size size) const { return horizontal ? size.height : size.width; }
    std::optional<double> along(Proposal proposal) const { return horizontal ? proposal.width : proposal.height; }
    std::optional<double> across(Proposal proposal) const { return horizontal ? proposal.height : proposal.width; }
    Proposal proposal(std::optional<double> along_length, std::optional<double> across_length) const {
        return horizontal ? Proposal{along_length, across_length} : Proposal{across_length, along_length};
    }
    Size size(double along_length, double across_length) const {
        return horizontal ? Size{along_length, across_length} : Size{across_length, along_length};
    }
    bool flexible(const LayoutTraits& traits) const {
        return traits.spacer || (horizontal ? traits.fill_width : traits.fill_height);
    }
    bool fills_across(const LayoutTraits& traits) const { return horizontal ? traits.fill_height : traits.fill_width; }
};

// The three lists run parallel by index, over the flattened children without hidden ones.
struct StackSizing {
    std::vector<NodeId> children;
    std::vector<LayoutTraits> traits;
    std::vector<Size> sizes;
};

enum class Group : std::uint8_t { Fixed, RestTaker, Flexible };

// Fixed children first (shrunk in order when they do not fit), then the
// rest-takers, then the flexible children sharing what is left by weight.
StackSizing size_children(Subview& subviews, Children given, Axis axis, double spacing, Proposal proposal) {
    StackSizing sizing;
    sizing.children = layout::flatten_children(subviews, given);
    const std::size_t n = sizing.children.size();
    sizing.sizes.resize(n);
    std::vector<Group> groups(n);
    const auto length = axis.along(proposal);
    const auto cross = axis.across(proposal);
    const double gaps = n > 0 ? static_cast<double>(n - 1) * spacing : 0;

    double used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LayoutTraits& traits = sizing.traits.emplace_back(subviews.traits(sizing.children[i]));
        // The order of the tests matters: a child that is both flexible and rest-taking counts as
        // flexible. In a horizontal stack `take_rest` has no effect.
        groups[i] = axis.flexible(traits)                       ? Group::Flexible
                    : (!axis.horizontal && traits.take_rest)   ? Group::RestTaker
                                                                : Group::Fixed;
        if (groups[i] != Group::Fixed) continue;
        // No length is proposed at first, so the child answers the length it would like; the cross
        // limit applies from the start.
        sizing.sizes[i] = subviews.measure(sizing.children[i], axis.proposal(std::nullopt, cross));
        used += axis.along(sizing.sizes[i]);
    }

    if (length) {
        const double available = std::max(*length - gaps, 0.0);
        // Earlier children have first claim on the room. With 100 available and lengths 60, 30 and
        // 50, the first two keep their size and the third is measured again with 10.
        if (used > available) {
            double remaining = available;
            used = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (groups[i] != Group::Fixed) continue;
                if (axis.along(sizing.sizes[i]) > remaining)
                    sizing.sizes[i] = subviews.measure(sizing.children[i], axis.proposal(remaining, cross));
                // The length the child really answered is counted, as it may refuse to shrink to
                // what was proposed.
                const double child_length = axis.along(sizing.sizes[i]);
                remaining = std::max(remaining - child_length, 0.0);
                used += child_length;
            }
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        if (groups[i] != Group::RestTaker) continue;
        std::optional<double> rest;
        // Each rest-taker adds to `used`, so a second one is offered only what the first left
        // over. Without a proposed length it is measured with no limit.
        if (length) rest = std::max(*length - used - gaps, 0.0);
        sizing.sizes[i] = subviews.measure(sizing.children[i], axis.proposal(rest, cross));
        used += axis.along(sizing.sizes[i]);
    }

    double weights = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (groups[i] == Group::Flexible) weights += layout::effective_weight(sizing.traits[i]);
    const double free = length ? std::max(*length - used - gaps, 0.0) : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (groups[i] != Group::Flexible) continue;
        // With no length to share, spacers collapse to nothing and other flexible children take
        // the length they ask for.
        if (!length) {
            sizing.sizes[i] = sizing.traits[i].spacer
                                  ? Size{}
                                  : subviews.measure(sizing.children[i], axis.proposal(std::nullopt, cross));
            continue;
        }
        // With a length of 300, spacing 10, one fixed child of 80 and two flexible ones of weights
        // 1 and 3, the gaps take 20 and 200 is free, giving shares of 50 and 150. `weights` cannot
        // be zero here, since this child was counted in it.
        const double share = free * layout::effective_weight(sizing.traits[i]) / weights;
        // A spacer is never measured and has no cross size, so it cannot make the stack thicker.
        sizing.sizes[i] = sizing.traits[i].spacer
                              ? axis.size(share, 0)
                              : subviews.measure(sizing.children[i], axis.proposal(share, cross));
    }
    return sizing;
}

double total_length(const StackSizing& sizing, Axis axis, double spacing) {
    double total = 0;
    for (Size size : sizing.sizes) total += axis.along(size);
    // Guarded because the unsigned count minus one would wrap round for an empty stack.
    if (!sizing.sizes.empty()) total += static_cast<double>(sizing.sizes.size() - 1) * spacing;
    return total;
}

// The children's baselines at their sizes; none for a child without one.
std::vector<std::optional<double>> child_baselines(Subview& subviews, const StackSizing& sizing) {
    std::vector<std::optional<double>> baselines;
    baselines.reserve(sizing.children.size());
    for (std::size_t i = 0; i < sizing.children.size(); ++i)
        baselines.push_back(subviews.baseline(sizing.children[i], sizing.sizes[i].width, sizing.sizes[i].height));
    return baselines;
}

std::optional<double> largest(const std::vector<std::optional<double>>& values) {
    std::optional<double> best;
    for (const auto& value : values)
        if (value && (!best || *value > *best)) best = value;
    return best;
}

// A child larger than the extent starts at 0 under every alignment. Baseline is treated as centre,
// which serves vertical stacks and children that have no baseline.
double cross_offset(StackAlignment alignment, double extent, double child) {
    switch (alignment) {
    case StackAlignment::Start: return 0;
    case StackAlignment::End: return std::max(extent - child, 0.0);
    case StackAlignment::Centre:
    case StackAlignment::Baseline: break;
    }
    return std::max((extent - child) * 0.5, 0.0);
}

} // namespace

Size StackLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    const Axis axis{m_horizontal};
    const StackSizing sizing = size_children(subviews, children, axis, m_spacing, proposal);
    if (sizing.children.empty()) return {};
    double length = total_length(sizing, axis, m_spacing);
    const bool flexible = std::ranges::any_of(sizing.traits, [&](const auto& t) { return axis.flexible(t); });
    // Flexible children make the stack claim the whole proposed length, even where they answered
    // less than their share. A longer total is kept, not cut.
    if (auto proposed = axis.along(proposal); proposed && flexible) length = std::max(length, *proposed);

    double cross = 0;
    for (Size size : sizing.sizes) cross = std::max(cross, axis.across(size));
    if (m_horizontal && m_alignment == StackAlignment::Baseline) {
        const auto baselines = child_baselines(subviews, sizing);
        std::optional<double> ascent;
        double descent = 0;
        for (std::size_t i = 0; i < baselines.size(); ++i) {
            if (!baselines[i]) continue;
            // Aligned baselines can need more height than the tallest child. Heights 20 and 30
            // with baselines 15 and 12 give an ascent of 15 and a descent of 18, so the stack is
            // 33 high.
            ascent = std::max(ascent.value_or(*baselines[i]), *baselines[i]);
            descent = std::max(descent, sizing.sizes[i].height - *baselines[i]);
        }
        if (ascent) cross = std::max(cross, *ascent + descent);
    }
    const bool fills = std::ranges::any_of(sizing.traits, [&](const auto& t) { return axis.fills_across(t); });
    // A child filling across fixes the cross size to the proposal, even below what the other
    // children measured.
    if (auto proposed = axis.across(proposal); proposed && fills) cross = *proposed;
    return axis.size(length, cross);
}

void StackLayout::place(Subview& subviews, Children children, Rect bounds) const {
    const Axis axis{m_horizontal};
    const StackSizing sizing = size_children(subviews, children, axis, m_spacing, {bounds.width, bounds.height});
    const Size extent{bounds.width, bounds.height};
    const double bounds_length = axis.along(extent);
    const double total = total_length(sizing, axis, m_spacing);
    // Half a unit of excess is tolerated as rounding, and a stack with practically no length does
    // not report overflow.
    if (bounds_length > 0.5 && total > bounds_length + 0.5) subviews.overflow(total);

    const bool by_baseline = m_horizontal && m_alignment == StackAlignment::Baseline;
    std::vector<std::optional<double>> baselines;
    std::optional<double> top_baseline;
    if (by_baseline) {
        baselines = child_baselines(subviews, sizing);
        top_baseline = largest(baselines);
    }

    double position = 0;
    for (std::size_t i = 0; i < sizing.children.size(); ++i) {
        const Size size = sizing.sizes[i];
        // The child with the largest baseline sits at the top and the others move down to meet it:
        // baselines 15 and 12 give offsets 0 and 3. `top_baseline` holds a value whenever this
        // child has a baseline, as it is the largest of them.
        const double offset = by_baseline && baselines[i]
                                  ? *top_baseline - *baselines[i]
                                  : cross_offset(m_alignment, axis.across(extent), axis.across(size));
        const Rect frame = m_horizontal ? Rect{position, offset, size.width, size.height}
                                        : Rect{offset, position, size.width, size.height};
        subviews.place(sizing.children[i], frame);
        position += axis.along(size) + m_spacing;
    }
}

std::optional<double> StackLayout::baseline(Subview& subviews, Children children, double width,
                                            double height) const {
    const Axis axis{m_horizontal};
    const StackSizing sizing = size_children(subviews, children, axis, m_spacing, {width, height});
    if (sizing.children.empty()) return std::nullopt;
    const auto baselines = child_baselines(subviews, sizing);
    // Matches place, which lines the children up on this same largest baseline.
    if (m_horizontal && m_alignment == StackAlignment::Baseline) return largest(baselines);
    double offset = 0;
    for (std::size_t i = 0; i < baselines.size(); ++i) {
        // Otherwise the first child with a baseline speaks for the stack. In a vertical stack, a
        // child 20 high without one, spacing 8 and a next baseline of 12 give 40.
        if (baselines[i]) {
            if (!m_horizontal) return offset + *baselines[i];
            // In a row only the child's shift across the stack counts, so the offset summed below
            // is not used.
            return *baselines[i] + cross_offset(m_alignment, height, sizing.sizes[i].height);
        }
        offset += sizing.sizes[i].height + m_spacing;
    }
    return std::nullopt;
}

} // namespace kuv
