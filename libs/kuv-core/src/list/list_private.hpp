/*
 * Declares the lookup that gives shared access to a list's reorder hook.
 */
#pragma once

#include <kuv/core/list_ops.hpp>

namespace kuv::detail {

std::shared_ptr<const list::ReorderHook> reorder_hook_of(NodeId list);

} // namespace kuv::detail
