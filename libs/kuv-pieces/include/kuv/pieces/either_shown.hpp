// Two pieces built once, in one place, and a flag that chooses the one
// shown. Unlike `dynamic`, switching builds nothing: what was built for one
// value of the flag stays, hidden, for the next time; hidden, it takes no
// room and element look-ups do not find it. For a part that must show in
// the very frame its flag changes. Without a second piece, nothing shows
// while the flag is clear.
//
//   mount_piece(either_shown([=] { return editing.get(); }, erase(editor()), erase(summary())), parent);
#pragma once

#include <kuv/core/piece.hpp>

#include <functional>
#include <optional>

namespace kuv {

struct EitherShownProps {
    std::function<bool()> first_shown;
    AnyPieceBox first;
    std::optional<AnyPieceBox> second;
    NodeId mount(NodeId parent) &&;
};

using EitherShown = Piece<EitherShownProps>;

inline EitherShown either_shown(std::function<bool()> first_shown, AnyPieceBox first, AnyPieceBox second) {
    return EitherShown{{std::move(first_shown), std::move(first), std::move(second)}};
}
inline EitherShown either_shown(std::function<bool()> first_shown, AnyPieceBox first) {
    return EitherShown{{std::move(first_shown), std::move(first), std::nullopt}};
}

} // namespace kuv
