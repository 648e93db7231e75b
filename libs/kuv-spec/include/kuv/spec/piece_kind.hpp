// The built-in piece kinds: a one-byte code for each kind string that every
// renderer builds itself, and `Other` for every other kind, which goes to the
// renderer registry.
//
//   switch (kuv::piece_kind_of(kind)) { case kuv::PieceKind::Label: ... }
//
// The codes are part of the contract (renderers index their own tables by
// them), so a new built-in kind takes the next free code.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv {

enum class PieceKind : std::uint8_t {
    Container = 0,
    Label = 1,
    Button = 2,
    Toggle = 3,
    Slider = 4,
    TextField = 5,
    TextArea = 6,
    Picker = 7,
    Divider = 8,
    Scroll = 9,
    Image = 10,
    Progress = 11,
    Canvas = 12,
    Nav = 13,
    NavPage = 14,
    NavMenu = 15,
    List = 16,
    ListCell = 17,
    Tree = 18,
    Cover = 19,
    Inspector = 20,
    InspectorPane = 21,
    Split = 22,
    SplitPane = 23,
    ListItem = 24,
    // Every kind string that is not built in.
    Other = 255,
};

// The kind of an exact, case-sensitive kind string.
PieceKind piece_kind_of(std::string_view kind);

// Whether nodes of this kind can report a text baseline for alignment.
bool piece_has_baseline(std::string_view kind);

} // namespace kuv
