// Pieces that the settings pages, the settings screen and the About page share.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>

namespace kuv::settings::detail {

AnyPieceBox empty_piece();
// A framework message that follows the locale.
Text message(const char* id);
// Secondary text in the caption style.
Label caption_label(Text text);
// A block of rows shown as a section without header or footer.
AnyPieceBox plain_section(PieceGroup rows);
// A section holding one piece.
AnyPieceBox plain_section(AnyPieceBox row);

} // namespace kuv::settings::detail
