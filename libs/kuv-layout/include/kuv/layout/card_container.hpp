// Content shown as a card over a dimmed backdrop instead of filling its
// window: an outer node filling the parent, a translucent scrim over all of
// it, and a card with rounded corners centred within size limits (larger
// ones when `large`) holding the content.
#pragma once

#include <kuv/core/piece.hpp>

namespace kuv {

// Mounts the content inside the card; answers the outer node.
NodeId mount_container(AnyPieceBox content, bool large, NodeId parent);

} // namespace kuv
