/*
 * Decides from the mode and the menu whether a status item is wanted, and reports what canvas
 * features the installed tree supports. Setting the mode or menu only stores it; `refresh` is the
 * step that acts on them.
 */
#include "../core_state_private.hpp"

#include <kuv/core/status.hpp>
#include <kuv/core/tree_access.hpp>

#include <algorithm>

namespace kuv {

namespace status {

bool wanted() {
    auto& status = detail::state().status;
    switch (status.mode) {
    case StatusMode::On: return true;
    case StatusMode::Off: return false;
    case StatusMode::Auto: break;
    }
    return !status.menu.borrow()->empty();
}

void refresh() {
    auto& status = detail::state().status;
    status.shown = 2;
    if (!wanted()) return;
    status.shown = 1;
    if (tree_installed()) with_tree([](Tree& tree) { tree.set_status_item(true); });
}

void set_mode(StatusMode mode) { detail::state().status.mode = mode; }

void set_menu(std::vector<AnyValue> entries) {
    // Declared before the borrow so that it is destroyed after it: the old entries' destructors
    // run with the menu free to be borrowed again.
    std::vector<AnyValue> replaced;
    auto menu = detail::state().status.menu.borrow();
    replaced = std::exchange(*menu, std::move(entries));
}

} // namespace status

std::uint32_t canvas_support() {
    auto& cache = detail::state().canvas.flags;
    // One byte per flag, bitmap lowest, then PDF, then formats: {1, 0, 1} packs to 0x10001.
    const auto pack = [&] { return std::uint32_t{cache[0]} | std::uint32_t{cache[1]} << 8 | std::uint32_t{cache[2]} << 16; };
    if (cache[0] != 2) return pack();
    const auto asked = try_with_tree([](Tree& tree) {
        const bool bitmap = tree.capability(Cap::CanvasBitmap) != SupportLevel::Unsupported;
        const bool pdf = tree.capability(Cap::CanvasPdf) != SupportLevel::Unsupported;
        bool formats = false;
        if (bitmap) {
            const auto listed = tree.encode_formats();
            formats = std::ranges::find(listed, std::uint8_t{0}) != listed.end();
        }
        return std::array<std::uint8_t, 3>{bitmap, pdf, formats};
    });
    // The cache stays unasked here, so a later call tries the tree again.
    if (!asked) return 0;
    cache = *asked;
    return pack();
}

} // namespace kuv
