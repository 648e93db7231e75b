// Pieces that separate others: the divider draws a line across its parent's
// width (horizontal) or height (vertical); the spacer takes no room of its
// own and is marked for the stack layouts, which give it the free length.
//
//   mount_piece(divider(DividerAxis::Vertical), row);
//   mount_piece(spacer(), row);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/spec/divider_axis.hpp>

#include <cstdint>

namespace kuv {


struct DividerSettings {
    DividerAxis axis = DividerAxis::Horizontal;
    NodeId mount(NodeId parent) &&;
};

struct SpacerSettings {
    NodeId mount(NodeId parent) &&;
};

using Divider = Piece<DividerSettings>;
using Spacer = Piece<SpacerSettings>;

inline Divider divider(DividerAxis axis = DividerAxis::Horizontal) { return Divider{{axis}}; }
inline Spacer spacer() { return Spacer{{}}; }

} // namespace kuv
