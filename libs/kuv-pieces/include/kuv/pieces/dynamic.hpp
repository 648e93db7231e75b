// A conditional region: a layout node whose content is one of two pieces,
// chosen by a reactive flag. The content lives under an owner of its own,
// so switching disposes everything the old content created.
//
//   mount_piece(dynamic([=] { return editing.get(); }, [] { return erase(editor()); },
//                       [] { return erase(summary()); }), parent);
#pragma once

#include <kuv/core/piece.hpp>

#include <functional>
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

inline Dynamic dynamic(std::function<bool()> condition, PieceBuilder then_piece,
                       std::optional<PieceBuilder> else_piece = std::nullopt) {
    return Dynamic{{std::move(condition), std::move(then_piece), std::move(else_piece)}};
}

} // namespace kuv
