// The native outline's side of an outline driver: the callbacks through
// which the native outline of a configured node asks for children, builds
// cells per row id and keeps per-cell sizes. The Tree piece's own row
// queries, list callback, optional record and move pair pass through
// unchanged. An empty function is an absent entry.
#pragma once

#include <kuv/core/tree_types.hpp>
#include <kuv/list/outline_driver.hpp>

#include <cstdint>
#include <functional>

namespace kuv {

struct NativeOutlineConfig {
    OutlineDriver::ChildCount child_count;
    OutlineDriver::ChildAt child_at;
    OutlineDriver::RowQuery row_query;
    OutlineDriver::RowQuery second_row_query;
    OutlineDriver::RowPredicate row_predicate;
    OutlineDriver::RowPredicate can_expand;
    OutlineDriver::RowPredicate is_section;
    OutlineDriver::RowPredicate is_expanded;
    std::function<std::string(RowId row)> row_text;
    // With the driver's: a row's context menu; the selection mode.
    std::function<MenuModel(RowId row)> row_menu;
    bool multiple_selection = false;
    std::function<void(RowId row, NativeHandle cell)> build_cell;
    // A cell is named by the row id it was built for.
    std::function<void(RowId cell)> refresh_cell;
    std::function<void(RowId cell, double size)> store_cell_size;
    std::function<void(RowId cell, double width, double height)> store_cell_sizes;
    // 0 when the tree has none.
    std::function<double(RowId cell, double size)> cached_cell_size;
    OutlineDriver::RowList row_list;
    OutlineDriver::OptionalRecord optional_record;  // with the driver's
    // With the driver's move pair.
    OutlineDriver::MoveCallback<bool> move_guard;
    OutlineDriver::MoveCallback<void> move_handler;
};

} // namespace kuv
