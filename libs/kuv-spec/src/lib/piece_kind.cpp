#include <kuv/spec/piece_kind.hpp>

#include <array>

namespace kuv {

namespace {

// Indexed by code.
constexpr std::array<std::string_view, 25> built_in_kinds{
    "kuv.container", "kuv.label", "kuv.button", "kuv.toggle", "kuv.slider",  // 0 to 4
    "kuv.text_field", "kuv.text_area", "kuv.picker", "kuv.divider", "kuv.scroll",  // 5 to 9
    "kuv.image", "kuv.progress", "kuv.canvas", "kuv.nav", "kuv.nav_page",  // 10 to 14
    "kuv.nav_menu", "kuv.list", "kuv.list_cell", "kuv.tree", "kuv.cover",  // 15 to 19
    "kuv.inspector", "kuv.inspector_pane", "kuv.split", "kuv.split_pane", "kuv.list_item",  // 20 to 24
};

// Bit `code` is set for the built-in kinds below 24 that report a baseline:
// label, button, text field, text area, picker and tree.
constexpr std::uint32_t baseline_mask = 0x400E6;

} // namespace

PieceKind piece_kind_of(std::string_view kind) {
    for (std::size_t code = 0; code < built_in_kinds.size(); ++code) {
        if (built_in_kinds[code] == kind) return static_cast<PieceKind>(code);
    }
    return PieceKind::Other;
}

bool piece_has_baseline(std::string_view kind) {
    const PieceKind code = piece_kind_of(kind);
    if (code >= PieceKind::ListItem) return true;
    return ((baseline_mask >> static_cast<unsigned>(code)) & 1U) != 0;
}

} // namespace kuv
