// Cards and sections: the grouped boxes in which screens show their rows. A
// card is a rounded, padded platform card around a column of pieces; a
// section is a card with an optional title above and an optional dimmed
// footer below. Neither keeps state or registers anything of its own.
//
//   mount_piece(section(group(row_a, row_b), localized(LocalizedText("kuv_settings_general"))), parent);
#pragma once

#include <kuv/pieces/group.hpp>
#include <kuv/pieces/text.hpp>

#include <optional>

namespace kuv {

inline constexpr double card_corner_radius = 10.0;
inline constexpr double card_spacing = 10.0;
inline constexpr double card_inset = 14.0;
inline constexpr double section_spacing = 6.0;
inline constexpr double section_footer_indent = 12.0;

struct CardSettings {
    PieceGroup content;
    NodeId mount(NodeId parent) &&;
};
using Card = Piece<CardSettings>;
inline Card card(PieceGroup content) { return Card{{std::move(content)}}; }

struct SectionSettings {
    PieceGroup content;
    std::optional<Text> title;
    std::optional<Text> footer;
    // The card alone without title and footer, else the section's column.
    NodeId mount(NodeId parent) &&;
};
using Section = Piece<SectionSettings>;
inline Section section(PieceGroup content, std::optional<Text> title = std::nullopt,
                       std::optional<Text> footer = std::nullopt) {
    return Section{{std::move(content), std::move(title), std::move(footer)}};
}

} // namespace kuv
