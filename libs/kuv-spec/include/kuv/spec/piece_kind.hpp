// The built-in piece kinds: a one-byte code for each kind string that every
// renderer builds itself, and 255 for every other kind, which goes to the
// renderer registry.
//
//   switch (kuv::PieceKind::from_kind(kind)) { case kuv::PieceKind::label: ... }
//
// The codes are part of the contract (renderers index their own tables by
// them), so a new built-in kind takes the next free code.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv {

struct PieceKind final {
    static constexpr std::uint8_t container = 0;
    static constexpr std::uint8_t label = 1;
    static constexpr std::uint8_t button = 2;
    static constexpr std::uint8_t toggle = 3;
    static constexpr std::uint8_t slider = 4;
    static constexpr std::uint8_t text_field = 5;
    static constexpr std::uint8_t text_area = 6;
    static constexpr std::uint8_t picker = 7;
    static constexpr std::uint8_t divider = 8;
    static constexpr std::uint8_t scroll = 9;
    static constexpr std::uint8_t image = 10;
    static constexpr std::uint8_t progress = 11;
    static constexpr std::uint8_t canvas = 12;
    static constexpr std::uint8_t nav = 13;
    static constexpr std::uint8_t nav_page = 14;
    static constexpr std::uint8_t nav_menu = 15;
    static constexpr std::uint8_t list = 16;
    static constexpr std::uint8_t list_cell = 17;
    static constexpr std::uint8_t tree = 18;
    static constexpr std::uint8_t cover = 19;
    static constexpr std::uint8_t inspector = 20;
    static constexpr std::uint8_t inspector_pane = 21;
    static constexpr std::uint8_t split = 22;
    static constexpr std::uint8_t split_pane = 23;
    static constexpr std::uint8_t list_item = 24;
    // Every kind string that is not built in.
    static constexpr std::uint8_t other = 255;

    // The code of an exact, case-sensitive kind string.
    static std::uint8_t from_kind(std::string_view kind);

    // Whether nodes of this kind can report a text baseline for alignment.
    static bool has_baseline(std::string_view kind);
};

} // namespace kuv
