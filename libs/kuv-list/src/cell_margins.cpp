/*
 * Works out a cell's margins from its kind and the driver's spacer insets, adding the platform's
 * own spacing only where asked.
 */
#include <kuv/list/list_driver.hpp>
#include <kuv/list/list_tree.hpp>

namespace kuv {

CellMargins cell_margins(const ListDriver& driver, CellKind kind, bool platform) {
    const double side = platform ? 12 : 0;
    const double leading = driver.leading_spacer.inset;
    const double trailing = driver.trailing_spacer.inset;
    switch (kind) {
    case CellKind::Row: {
        const double above = platform ? 8 : 0;
        // With platform set and a leading inset of 10, the sides are 22 and 12.
        return {{above, side + leading, above, side + trailing}, platform ? 44.0 : 0.0};
    }
    case CellKind::SectionHeader: return {{0, side + leading, 0, side + trailing}, 0};
    default: return {{0, leading, 0, trailing}, 0};
    }
}

} // namespace kuv
