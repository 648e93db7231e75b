/*
 * Arranges children in rows, either as a grid of equal cells or as lines that wrap when the next
 * child would not fit. Both measure and place go through flow_rows, which flattens the children,
 * measures them at their natural sizes and then hands them to the grid or wrapping path to settle
 * sizes and rows. Nothing is kept between the two calls, so place works the rows out again from
 * the width it is really given.
 */
#include <kuv/layout/layout.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// Covers the children from `first` up to but not including `end`; `height` is that of the tallest
// one.
struct FlowRow {
    std::size_t first = 0;
    std::size_t end = 0;
    double height = 0;
};

// `sizes[i]` belongs to `children[i]`, and rows refer to both by index, so neither list may be
// reordered alone.
struct FlowSizing {
    std::vector<NodeId> children;
    std::vector<Size> sizes;
    std::vector<FlowRow> rows;
};

// `columns` must not be zero, or the loop would not advance; flow_rows returns early for an empty
// list, which keeps the count positive here.
void close_rows_by_count(FlowSizing& sizing, std::size_t columns) {
    for (std::size_t first = 0; first < sizing.sizes.size(); first += columns) {
        FlowRow row{first, std::min(first + columns, sizing.sizes.size()), 0};
        for (std::size_t i = row.first; i < row.end; ++i) row.height = std::max(row.height, sizing.sizes[i].height);
        sizing.rows.push_back(row);
    }
}

void grid_rows(Subview& subviews, FlowSizing& sizing, double spacing, std::optional<double> available) {
    double cell = 0;
    for (Size size : sizing.sizes) cell = std::max(cell, size.width);
    std::size_t columns = sizing.sizes.size();
    if (available && cell > 0) {
        // One spacing is added to the width because n cells need only n - 1 gaps: with 350
        // available, cells of 100 and spacing 10, 360 / 110 gives 3 columns. At least one column
        // remains when even a single cell is too wide.
        columns = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::floor((*available + spacing) / (cell + spacing))));
    }
    if (available) {
        const bool fills = std::ranges::any_of(sizing.children, [&](NodeId c) { return subviews.traits(c).fill_width; });
        if (fills) {
            const auto count = static_cast<double>(columns);
            // One filling child widens the cells for the whole grid. In the example of 350 and 3
            // columns, (350 - 20) / 3 makes each cell 110.
            cell = std::max(cell, (*available - spacing * (count - 1)) / count);
        }
        cell = std::min(cell, *available);
    }
    // Heights may depend on width, so the natural sizes are replaced before the row heights are
    // taken.
    for (std::size_t i = 0; i < sizing.children.size(); ++i)
        sizing.sizes[i] = subviews.measure(sizing.children[i], {cell, std::nullopt});
    close_rows_by_count(sizing, columns);
}

// Shares a row's spare width among its filling children by weight, on top of their natural widths.
// With 300 available, spacing 10, widths 100 and 50 and weights 1 and 3, 140 is free and the
// widths become 135 and 155.
void fill_row(Subview& subviews, FlowSizing& sizing, FlowRow& row, double spacing, double available) {
    double weights = 0;
    double used = static_cast<double>(row.end - row.first - 1) * spacing;
    for (std::size_t i = row.first; i < row.end; ++i) {
        used += sizing.sizes[i].width;
        const LayoutTraits traits = subviews.traits(sizing.children[i]);
        if (traits.fill_width && !traits.spacer) weights += layout::effective_weight(traits);
    }
    const double free = std::max(available - used, 0.0);
    // Also keeps the division by `weights` below from running with zero.
    if (weights == 0 || free <= 0) return;
    for (std::size_t i = row.first; i < row.end; ++i) {
        const LayoutTraits traits = subviews.traits(sizing.children[i]);
        if (!traits.fill_width || traits.spacer) continue;
        const double width = sizing.sizes[i].width + free * layout::effective_weight(traits) / weights;
        sizing.sizes[i] = {width, subviews.measure(sizing.children[i], {width, std::nullopt}).height};
        row.height = std::max(row.height, sizing.sizes[i].height);
    }
}

void wrapped_rows(Subview& subviews, FlowSizing& sizing, double spacing, std::optional<double> available) {
    // Without a width there is nothing to wrap at, so all children share one row.
    if (!available) {
        close_rows_by_count(sizing, sizing.sizes.size());
        return;
    }
    double row_width = 0;
    for (std::size_t i = 0; i < sizing.sizes.size(); ++i) {
        const Size size = sizing.sizes[i];
        // The half unit absorbs rounding: a row that would reach 300.4 in 300 stays whole. A child
        // wider than the room still gets a row, since opening one has no width test.
        if (!sizing.rows.empty() && i > sizing.rows.back().first &&
            row_width + spacing + size.width <= *available + 0.5) {
            FlowRow& row = sizing.rows.back();
            row.end = i + 1;
            row.height = std::max(row.height, size.height);
            row_width += spacing + size.width;
            continue;
        }
        sizing.rows.push_back({i, i + 1, size.height});
        row_width = size.width;
    }
    // Filling waits until the rows are settled, so that wrapping is decided by natural widths.
    for (FlowRow& row : sizing.rows) fill_row(subviews, sizing, row, spacing, *available);
}

FlowSizing flow_rows(Subview& subviews, Children children, double spacing, bool grid,
                     std::optional<double> available) {
    FlowSizing sizing;
    sizing.children = layout::flatten_children(subviews, children);
    sizing.sizes.reserve(sizing.children.size());
    for (NodeId child : sizing.children) sizing.sizes.push_back(subviews.measure(child, {}));
    if (sizing.children.empty()) return sizing;
    if (grid)
        grid_rows(subviews, sizing, spacing, available);
    else
        wrapped_rows(subviews, sizing, spacing, available);
    return sizing;
}

} // namespace

Size FlowLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    const FlowSizing sizing = flow_rows(subviews, children, m_spacing, m_grid, proposal.width);
    if (sizing.children.empty()) return {};
    // The early return above matters: with no rows the unsigned `size() - 1` would wrap round to a
    // huge number.
    double height = static_cast<double>(sizing.rows.size() - 1) * m_row_spacing;
    for (const FlowRow& row : sizing.rows) height += row.height;
    // This sum is used only when no width was proposed, which is when all children stand in one
    // row.
    double width = static_cast<double>(sizing.sizes.size() - 1) * m_spacing;
    for (Size size : sizing.sizes) width += size.width;
    return {proposal.width.value_or(width), height};
}

void FlowLayout::place(Subview& subviews, Children children, Rect bounds) const {
    const FlowSizing sizing = flow_rows(subviews, children, m_spacing, m_grid, bounds.width);
    static constexpr double factors[] = {0, 0.5, 1, 0.5};
    // An alignment outside the table falls back to 0, the top of the row.
    const double factor = m_row_alignment < 4 ? factors[m_row_alignment] : 0;
    double top = 0;
    for (const FlowRow& row : sizing.rows) {
        double x = 0;
        for (std::size_t i = row.first; i < row.end; ++i) {
            const Size size = sizing.sizes[i];
            const double y = top + std::max((row.height - size.height) * factor, 0.0);
            subviews.place(sizing.children[i], {x, y, size.width, size.height});
            x += size.width + m_spacing;
        }
        top += row.height + m_row_spacing;
    }
}

} // namespace kuv
