// The layout of a labelled row: its first child (the title) in a leading
// column, its second (the control) after a gap, or below the title when
// the control does not fit beside it.
#pragma once

#include <kuv/core/layout_delegate.hpp>

#include <memory>

namespace kuv {

// The width of a form's title column; it only grows, to the widest title
// of the rows that were laid out side by side.
struct LabelColumn {
    double width = 0;
};

class LabeledRowLayout final : public LayoutDelegate {
public:
    explicit LabeledRowLayout(std::shared_ptr<LabelColumn> column) : m_column(std::move(column)) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    double column_width(double title_width) const;
    std::shared_ptr<LabelColumn> m_column;
};

} // namespace kuv
