// The list library's per-thread record: the registry of display indexes and
// the per-node map of row guards (reorder hooks of lists and the regroup
// guards of navigation pieces).
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/list/list_ops.hpp>

#include <memory>
#include <unordered_map>

namespace kuv::detail {

struct RowGuards {
    std::shared_ptr<const list::ReorderHook> reorder;
    std::optional<AnyValue> regroup;
};

struct ListState {
    BorrowCell<std::unordered_map<NodeId, std::weak_ptr<ListRows>>> registry{{}, "kuv: list registry already in use"};
    BorrowCell<std::unordered_map<NodeId, RowGuards>> guards{{}, "kuv: row guard map already in use"};
};

// The calling thread's record, created on first use; panics after teardown.
ListState& list_state();

} // namespace kuv::detail
