// A fixed group of child pieces (the content of a container, card or
// section): each member mounts under the same parent, in order.
//
//   PieceGroup rows = group(label("Title"), button("Save", save) | padding(8.0), std::move(erased));
#pragma once

#include <kuv/core/piece.hpp>

#include <concepts>
#include <utility>
#include <vector>

namespace kuv {

using PieceGroup = std::vector<AnyPieceBox>;

inline AnyPieceBox as_any(AnyPieceBox piece) { return piece; }
template <PieceProps Props>
AnyPieceBox as_any(Piece<Props> piece) {
    return erase(std::move(piece));
}

// A piece of any kind: a typed piece, or one already erased to a box.
template <class Member>
concept PieceLike = requires(Member&& member) {
    { as_any(std::forward<Member>(member)) } -> std::same_as<AnyPieceBox>;
};

template <PieceLike... Members>
PieceGroup group(Members&&... members) {
    PieceGroup pieces;
    pieces.reserve(sizeof...(Members));
    (pieces.push_back(as_any(std::forward<Members>(members))), ...);
    return pieces;
}

// The members' nodes are not kept.
void mount_group(PieceGroup pieces, NodeId parent);

} // namespace kuv
