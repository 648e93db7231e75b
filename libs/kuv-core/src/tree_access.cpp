/*
 * Hands the thread's tree to one holder at a time, guarded by `tree_in_use`. A successful acquire
 * must be followed by `release_tree`; until then `acquire_tree` panics and `try_acquire_tree`
 * returns null, as both do with no tree installed.
 */
#include "core_state_private.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/core/tree_access.hpp>

namespace kuv::detail {

NodeTree& acquire_tree() {
    auto& core = state();
    if (core.tree_in_use) throw Panic("kuv: tree already in use");
    if (!core.tree) throw Panic("kuv: no tree installed on this thread");
    core.tree_in_use = true;
    return *core.tree;
}

NodeTree* try_acquire_tree() {
    auto& core = state();
    if (core.tree_in_use || !core.tree) return nullptr;
    core.tree_in_use = true;
    return core.tree.get();
}

void panic_missing_role() { throw Panic("kuv: the installed tree lacks an operation set"); }

void release_tree() noexcept {
    if (auto* core = state_if_alive()) core->tree_in_use = false;
}

} // namespace kuv::detail
