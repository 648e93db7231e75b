// A piece laid out in a direction of its own, whatever the locale's: a
// phone number or a code field kept left to right in a right-to-left
// interface, or a quotation in another script. The direction holds for
// everything inside the piece.
//
//   mount_piece(TextField::of(code) | layout_direction(LayoutDirection::LeftToRight), parent);
#pragma once

#include <kuv/core/node_tree.hpp>
#include <kuv/core/piece.hpp>

#include <memory>

namespace kuv {

std::unique_ptr<Wrapper> layout_direction(LayoutDirection direction);

} // namespace kuv
