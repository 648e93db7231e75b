// The container piece: a column (top to bottom) or a row (leading to
// trailing) of a fixed group of pieces, with spacing and an alignment
// across the axis. One "kuv.container" node that draws nothing, laid out by
// a stack; no effect, no handler. An overflow row can instead wrap its
// children into lines, lay them out in a grid of equal columns, or scroll.
//
//   mount_piece(column({.spacing = 8.0}, label("Name"), TextField::of(name)) | padding(16.0), parent);
#pragma once

#include <kuv/pieces/group.hpp>

#include <cstdint>
#include <variant>

namespace kuv {

// Across the axis: 3 lines rows up on their first baselines (a child
// without one is centred) and centres in a column.
enum class CrossAlignment : std::uint8_t { Leading = 0, Centre = 1, Trailing = 2, Baseline = 3 };

struct ContainerSettings {
    PieceGroup content;
    double spacing = 0;
    CrossAlignment alignment = CrossAlignment::Leading;
    bool horizontal = false;
    NodeId mount(NodeId parent) &&;
};
using Container = Piece<ContainerSettings>;

// The space between members and their alignment across the axis.
struct Stacking {
    double spacing = 0;
    CrossAlignment alignment = CrossAlignment::Leading;
};

inline Container column(PieceGroup content, double spacing = 0, CrossAlignment alignment = CrossAlignment::Leading) {
    return Container{{std::move(content), spacing, alignment, false}};
}
inline Container row(PieceGroup content, double spacing = 0, CrossAlignment alignment = CrossAlignment::Leading) {
    return Container{{std::move(content), spacing, alignment, true}};
}

// The members as given, each kept whole until the container is built.
template <PieceLike... Members>
Container column(Stacking stacking, Members&&... members) {
    return column(group(std::forward<Members>(members)...), stacking.spacing, stacking.alignment);
}
template <PieceLike... Members>
Container column(Members&&... members) {
    return column(Stacking{}, std::forward<Members>(members)...);
}
template <PieceLike... Members>
Container row(Stacking stacking, Members&&... members) {
    return row(group(std::forward<Members>(members)...), stacking.spacing, stacking.alignment);
}
template <PieceLike... Members>
Container row(Members&&... members) {
    return row(Stacking{}, std::forward<Members>(members)...);
}

namespace overflow {
struct Wrap {
    double line_spacing = 0;
};
// Lines of equal-width columns.
struct Grid {
    double line_spacing = 0;
};
// One line, scrolled horizontally.
struct Scroll {};
} // namespace overflow
using Overflow = std::variant<std::monostate, overflow::Wrap, overflow::Grid, overflow::Scroll>;

struct OverflowRowSettings {
    PieceGroup content;
    Overflow overflow;
    double spacing = 0;
    CrossAlignment alignment = CrossAlignment::Leading;
    NodeId mount(NodeId parent) &&;
};
using OverflowRow = Piece<OverflowRowSettings>;

inline OverflowRow overflow_row(PieceGroup content, Overflow overflow, double spacing = 0,
                                CrossAlignment alignment = CrossAlignment::Leading) {
    return OverflowRow{{std::move(content), overflow, spacing, alignment}};
}

} // namespace kuv
