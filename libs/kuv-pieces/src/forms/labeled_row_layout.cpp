/*
 * Lays out a title and a control side by side with their baselines aligned, or stacked when the
 * control is too wide. Measuring, placing and the baseline query each rebuild the same RowParts
 * and ask the same stacking question, so they agree on the arrangement for a given width.
 * Side-by-side rows also read and widen the form's shared column, so the width one row gets can
 * depend on rows laid out before it. Rows with fewer than two children take no size and place
 * nothing.
 */
#include "labeled_row_layout.hpp"

#include <kuv/pieces/labeled.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// Slack for rounding in measured widths: with a room of 100 a control measuring 100.4 stays beside
// the title, one measuring 100.6 goes below.
constexpr double fit_tolerance = 0.5;

// max and min that take the other operand when one is NaN.
double larger(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
double smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

// The two children and the title's size when no width is proposed. Callers check for two children
// first, since the constructor indexes both; title is declared before title_size because measuring
// needs it.
struct RowParts {
    NodeId title;
    NodeId control;
    Size title_size;

    RowParts(Subview& subviews, Children children)
        : title(children[0]), control(children[1]), title_size(subviews.measure(title, {})) {}

    Size control_at(Subview& subviews, std::optional<double> width) const {
        return subviews.measure(control, {width, std::nullopt});
    }
    // Above its control the title wraps to the row's width: it takes the
    // height of the lines it wraps to, so the control goes below them.
    Size title_above(Subview& subviews, double row_width) const {
        const Size wrapped = subviews.measure(title, {row_width, std::nullopt});
        return {smaller(wrapped.width, row_width), wrapped.height};
    }
    double beside_width(double row_width, double column) const {
        // A row of 300 with a title column of 80 and a gap of 10 would leave 210; a row too narrow
        // for both leaves 0, not a negative width.
        return larger(row_width - column - labeled_column_gap, 0.0);
    }
    // The control does not fit beside the title at the title's own width.
    bool stacks(Subview& subviews, double row_width) const {
        // Uses the title's own width rather than the shared column, so a longer title in another
        // row cannot make this one stack.
        const double room = beside_width(row_width, title_size.width);
        return control_at(subviews, room).width > room + fit_tolerance;
    }
    std::optional<double> title_baseline(Subview& subviews) const {
        return subviews.baseline(title, title_size.width, title_size.height);
    }
};

} // namespace

// Although const, this widens the column shared by the form's rows. It is called only once a row
// is known not to stack, so stacked titles leave the column alone. Without a column the title's
// own width serves.
double LabeledRowLayout::column_width(double title_width) const {
    if (!m_column) return title_width;
    m_column->width = std::max(m_column->width, title_width);
    return m_column->width;
}

Size LabeledRowLayout::measure(Subview& subviews, Children children, Proposal proposal) const {
    if (children.size() < 2) return {};
    const RowParts row(subviews, children);
    const Size title = row.title_size;
    // Without a proposed width there is nothing to overflow, so the row stays side by side.
    if (proposal.width && row.stacks(subviews, *proposal.width)) {
        const Size above = row.title_above(subviews, *proposal.width);
        const Size control = row.control_at(subviews, proposal.width);
        return {*proposal.width, above.height + labeled_stacked_gap + control.height};
    }
    const double column = column_width(title.width);
    const std::optional<double> room =
        proposal.width ? std::optional(row.beside_width(*proposal.width, column)) : std::nullopt;
    const Size control = row.control_at(subviews, room);
    double height = larger(title.height, control.height);
    const auto title_base = row.title_baseline(subviews);
    const auto control_base = subviews.baseline(row.control, control.width, control.height);
    if (title_base && control_base) {
        // Aligned baselines can need more height than either child. A title 20 high with its
        // baseline at 15 and a control 24 high with its baseline at 10 take 15 + max(5, 14) = 29.
        height = larger(height, larger(*title_base, *control_base) +
                                    larger(title.height - *title_base, control.height - *control_base));
    }
    double width = column + labeled_column_gap + control.width;
    // The row takes the whole proposed width, and more when the column, gap and control exceed it.
    if (proposal.width) width = larger(*proposal.width, width);
    return {width, height};
}

void LabeledRowLayout::place(Subview& subviews, Children children, Rect bounds) const {
    if (children.size() < 2) return;
    const RowParts row(subviews, children);
    const Size title = row.title_size;
    const bool fills = subviews.traits(row.control).fill_width;
    if (row.stacks(subviews, bounds.width)) {
        const Size above = row.title_above(subviews, bounds.width);
        const Size control = row.control_at(subviews, bounds.width);
        subviews.place(row.title, {0, 0, above.width, above.height});
        // A control that fills gets the full width; another keeps its measured width, cut to the
        // row.
        subviews.place(row.control, {0, above.height + labeled_stacked_gap,
                                     fills ? bounds.width : smaller(control.width, bounds.width), control.height});
        return;
    }
    const double column = column_width(title.width);
    const double room = row.beside_width(bounds.width, column);
    const Size control = row.control_at(subviews, room);
    // Centred vertically each on its own, which stands unless both children report a baseline.
    double title_y = larger((bounds.height - title.height) * 0.5, 0.0);
    double control_y = larger((bounds.height - control.height) * 0.5, 0.0);
    const auto title_base = row.title_baseline(subviews);
    const auto control_base = subviews.baseline(row.control, control.width, control.height);
    if (title_base && control_base) {
        const double base = larger(*title_base, *control_base);
        const double total = base + larger(title.height - *title_base, control.height - *control_base);
        // The aligned pair is centred as one block. For the 29-high pair above in bounds 39 high,
        // the offset is 5, the title goes to 5 and the control to 10, so both baselines fall at
        // 20.
        const double offset = larger((bounds.height - total) * 0.5, 0.0);
        title_y = offset + base - *title_base;
        control_y = offset + base - *control_base;
    }
    // The title ends at the column's trailing edge: 80 wide in a column of 120, it starts at 40.
    subviews.place(row.title, {larger(column - title.width, 0.0), title_y, title.width, title.height});
    subviews.place(row.control, {column + labeled_column_gap, control_y, fills ? room : smaller(control.width, room),
                                 control.height});
}

std::optional<double> LabeledRowLayout::baseline(Subview& subviews, Children children, double width, double) const {
    if (children.size() < 2) return std::nullopt;
    const RowParts row(subviews, children);
    // The stacked title sits at the top of the row, so its baseline is the row's without any
    // offset.
    if (row.stacks(subviews, width)) {
        const Size above = row.title_above(subviews, width);
        return subviews.baseline(row.title, above.width, above.height);
    }
    const double room = row.beside_width(width, column_width(row.title_size.width));
    const Size control = row.control_at(subviews, room);
    const auto title_base = row.title_baseline(subviews);
    const auto control_base = subviews.baseline(row.control, control.width, control.height);
    if (!title_base || !control_base) return std::nullopt;
    // Matches the line place() aligns to at the measured height, where the centring offset is 0.
    return larger(*title_base, *control_base);
}

} // namespace kuv
