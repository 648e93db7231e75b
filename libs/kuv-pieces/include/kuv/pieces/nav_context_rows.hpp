// Sidebar rows that carry their item's context menu: the toolkit shows the
// menu the source gives at the moment the user asks (secondary click, long
// press, the Menu key), so a row whose item changed offers its new menu. A
// row whose source gives no entries shows none.
//
//   auto cell = kuv::context_cell(row_cell_piece(row), [row] { return row.get_untracked().menu; });
//   auto own = kuv::context_row(std::move(content), menu, {"sidebar_row", key}, [=] { choose(key); });
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/menu_model.hpp>

#include <functional>
#include <string>

namespace kuv {

// The row's menu as it stands now.
using RowMenuSource = std::function<MenuModel()>;

// A cell of a list that chooses its rows itself: the content, filling the
// cell, with the menu.
struct ContextCellProps {
    AnyPieceBox content;
    RowMenuSource menu;
    NodeId mount(NodeId parent) &&;
};
using ContextCell = Piece<ContextCellProps>;

// The element id of a row: its name with the row's key.
struct RowElementId {
    std::string name;
    Signal<std::string> key;
};

// A row standing by itself: the cell, also named by its keyed element id
// and choosing its item on a tap.
struct ContextRowProps {
    AnyPieceBox content;
    RowMenuSource menu;
    RowElementId element_id;
    std::function<void()> choose;
    NodeId mount(NodeId parent) &&;
};
using ContextRow = Piece<ContextRowProps>;

inline ContextCell context_cell(AnyPieceBox content, RowMenuSource menu) {
    return ContextCell{{std::move(content), std::move(menu)}};
}
inline ContextRow context_row(AnyPieceBox content, RowMenuSource menu, RowElementId element_id,
                              std::function<void()> choose) {
    return ContextRow{{std::move(content), std::move(menu), std::move(element_id), std::move(choose)}};
}

} // namespace kuv
