// Parts of the tree built later, or again, under owners of their own. A
// conditional region is a layout node whose content is one of two pieces,
// chosen by a reactive flag; the content's owner is a child of the owner
// current at mount (never of the region's effect), so switching disposes
// everything the old content created, and disposing the mount owner ends
// the region. Cells of lists build their content the same way.
//
//   mount_piece(dynamic([=] { return editing.get(); }, [] { return editor(); }, [] { return summary(); }), parent);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/reactive/owner.hpp>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace kuv {

using PieceBuilder = std::function<AnyPieceBox()>;

struct DynamicProps {
    std::function<bool()> condition;
    PieceBuilder then_piece;
    std::optional<PieceBuilder> else_piece;  // without it the region is empty while the flag is clear
    NodeId mount(NodeId parent) &&;
};

using Dynamic = Piece<DynamicProps>;

// Something that builds a piece of any kind, erased as the region builds it.
template <class Builder>
concept PieceMaker = std::invocable<Builder&> && PieceLike<std::invoke_result_t<Builder&>>;

template <PieceMaker Builder>
PieceBuilder piece_builder(Builder build) {
    return [build = std::move(build)]() mutable { return as_any(build()); };
}

template <PieceMaker Then>
Dynamic dynamic(std::function<bool()> condition, Then then_piece) {
    return Dynamic{{std::move(condition), piece_builder(std::move(then_piece)), std::nullopt}};
}
template <PieceMaker Then, PieceMaker Else>
Dynamic dynamic(std::function<bool()> condition, Then then_piece, Else else_piece) {
    return Dynamic{{std::move(condition), piece_builder(std::move(then_piece)), piece_builder(std::move(else_piece))}};
}

using CellContentBuilder = std::function<CellContent(NodeId cell)>;

// Builds the piece anew under a fresh child owner at each call, mounted
// under the cell's node, so each cell's content can be disposed on its own
// (through the content's owner; a built piece is not pointed at other rows).
CellContentBuilder owned_builder(PieceBuilder builder);

// A container whose only content starts after a leading inset of `amount`
// times `factor`; the amount is read at every layout pass, so changing it
// and laying out again moves the content.
struct InsetProps {
    std::shared_ptr<const double> amount;
    AnyPieceBox content;
    double factor = 1.0;
    NodeId mount(NodeId parent) &&;
};
using Inset = Piece<InsetProps>;

inline Inset inset(std::shared_ptr<const double> amount, AnyPieceBox content, double factor = 1.0) {
    return Inset{{std::move(amount), std::move(content), factor}};
}

} // namespace kuv
