/*
 * Stores two optional callbacks per list, a reorder hook and a regroup guard, in one map that the
 * shared list state lends out through a borrow. Registering creates the record on first use, and
 * forgetting a list drops both callbacks together.
 */
#include "list_state.hpp"
#include "list_private.hpp"

#include <kuv/list/list_ops.hpp>

namespace kuv::detail {

std::shared_ptr<const list::ReorderHook> reorder_hook_of(NodeId list) {
    auto guards = list_state().guards.borrow();
    auto found = guards->find(list);
    return found == guards->end() ? nullptr : found->second.reorder;
}

} // namespace kuv::detail

namespace kuv::list {

void register_reorder_hook(NodeId list, std::shared_ptr<const ReorderHook> hook) {
    // Declared before the borrow, so the old hook is destroyed after the borrow ends.
    std::shared_ptr<const ReorderHook> replaced;
    auto guards = detail::list_state().guards.borrow();
    replaced = std::exchange((*guards)[list].reorder, std::move(hook));
}

void register_regroup_guard(NodeId list, AnyValue guard) {
    auto guards = detail::list_state().guards.borrow();
    (*guards)[list].regroup = std::move(guard);
}

std::optional<AnyValue> regroup_guard(NodeId list) {
    auto guards = detail::list_state().guards.borrow();
    auto found = guards->find(list);
    return found == guards->end() ? std::nullopt : found->second.regroup;
}

void forget_row_guards(NodeId list) {
    // Outlives the borrow too, so the callbacks' destructors can reach this map again.
    detail::RowGuards dropped;
    auto guards = detail::list_state().guards.borrow();
    if (auto found = guards->find(list); found != guards->end()) {
        dropped = std::move(found->second);
        guards->erase(found);
    }
}

} // namespace kuv::list
