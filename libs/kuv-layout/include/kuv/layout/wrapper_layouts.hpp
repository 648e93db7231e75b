// The delegates behind the piece modifiers (padding, alignment, overlay,
// fill, frame, minimum and maximum sizes), the aspect-ratio layout of
// images, the tree's list cells, scroll content, the split layout of
// navigation nodes and the stored-size layout of covers. Each lays out its
// first child unless it says otherwise.
#pragma once

#include <kuv/layout/layout.hpp>

#include <memory>
#include <optional>

namespace kuv {

// Nine alignments, 3 x row + column (0 top-leading, 4 centre, 8 bottom-trailing).
struct AlignmentFactors {
    double x = 0, y = 0;
    static AlignmentFactors of(std::uint8_t alignment);
};

class PaddingLayout final : public LayoutDelegate {
public:
    explicit PaddingLayout(Insets insets) : m_insets(insets) {}
    // For reactive padding; the node is marked for layout afterwards.
    void set_insets(Insets insets) { m_insets = insets; }
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    Insets m_insets;
};

class AlignLayout final : public LayoutDelegate {
public:
    explicit AlignLayout(std::uint8_t alignment) : m_factors(AlignmentFactors::of(alignment)) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    AlignmentFactors m_factors;
};

class OverlayLayout final : public LayoutDelegate {
public:
    OverlayLayout(bool first_child_only, std::uint8_t alignment)
        : m_first_child_only(first_child_only), m_factors(AlignmentFactors::of(alignment)) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;

private:
    bool m_first_child_only;
    AlignmentFactors m_factors;
};

class FillLayout final : public LayoutDelegate {
public:
    FillLayout(bool horizontal, bool vertical) : m_horizontal(horizontal), m_vertical(vertical) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    Size placed_size(Size measured, double width, double height) const;
    bool m_horizontal;
    bool m_vertical;
};

class FrameLayout final : public LayoutDelegate {
public:
    explicit FrameLayout(Proposal frame) : m_frame(frame) {}
    void set_frame(Proposal frame) { m_frame = frame; }
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    Proposal m_frame;
};

// Context-menu hosts: the first child (the piece) fills the bounds; later
// children (the menu's popup) take no room.
class ContextMenuLayout final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;
};

enum class SizeLimit : std::uint8_t { MaxWidth, MinWidth, MinHeight };

class SizeLimitLayout final : public LayoutDelegate {
public:
    SizeLimitLayout(SizeLimit limit, double value) : m_limit(limit), m_value(value) {}
    void set_value(double value) { m_value = value; }
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    SizeLimit m_limit;
    double m_value;
};

class AspectRatioLayout final : public LayoutDelegate {
public:
    explicit AspectRatioLayout(double ratio) : m_ratio(ratio) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    double m_ratio;
};

class ListCellLayout final : public LayoutDelegate {
public:
    ListCellLayout(Insets insets, double min_height) : m_insets(insets), m_min_height(min_height) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
    std::optional<double> baseline(Subview& subviews, Children children, double width, double height) const override;

private:
    struct Effective {
        Insets insets;
        double min_height;
    };
    // Plain rows (an only child, or a chain of only children up to 8 deep)
    // keep only their side insets.
    Effective effective(Subview& subviews, Children children) const;
    Insets m_insets;
    double m_min_height;
};

class ScrollContentLayout final : public LayoutDelegate {
public:
    ScrollContentLayout(Insets insets, bool horizontal) : m_insets(insets), m_horizontal(horizontal) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;

private:
    Insets m_insets;
    bool m_horizontal;
};

// A card over a scrim: the scrim fills, the card is centred within limits
// (larger ones when `large`).
class CardLayout final : public LayoutDelegate {
public:
    explicit CardLayout(bool large) : m_large(large) {}
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;

private:
    bool m_large;
};

// Cards: the first child as wide as the card (at least its own width) and
// as high as it wants at that width.
class CardContentLayout final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
};

// Covers (over a window, or in place of one): the cover takes no room in
// its parent; every child covers the size last reported for the cover (the
// cell is shared with whoever hears the report), and nothing is placed
// before a report.
class StoredSizeLayout final : public LayoutDelegate {
public:
    explicit StoredSizeLayout(std::shared_ptr<const std::optional<Size>> size) : m_size(std::move(size)) {}
    Size measure(Subview&, Children, Proposal) const override { return {}; }
    void place(Subview& subviews, Children children, Rect bounds) const override;

private:
    std::shared_ptr<const std::optional<Size>> m_size;
};

// Every child fills the bounds.
class FillingLayout final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override;
    void place(Subview& subviews, Children children, Rect bounds) const override;
};

} // namespace kuv
