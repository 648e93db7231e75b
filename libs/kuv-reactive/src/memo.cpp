// Memo refresh: a memo recomputes only when a source changed after its last
// run, and keeps its old value (and change stamp) when the new one is equal.
#include "observed_run.hpp"

#include <kuv/reactive/memo.hpp>

namespace kuv {

void ReactiveRuntime::store_memo_value(ReactiveKey key, detail::CellRef value) {
    NodeSlot* memo = nodes.get(key);
    if (!memo) return;
    const std::uint64_t now = clock;
    memo->ran_at = now;
    memo->state = NodeState::Clean;
    detail::CellRef& stored = head(key).cell;
    if (stored && memo->equals) {
        detail::ReadBorrow borrow(*stored.get());
        if (memo->equals(*stored.get(), *value.get())) {
            if (memo->reuses_cells) memo->spare_cell = std::move(value);
            return;
        }
    }
    detail::CellRef replaced = std::exchange(stored, std::move(value));
    // A reader that still holds the old value keeps it to itself.
    if (memo->reuses_cells && replaced && replaced.get()->is_unshared() && replaced.get()->is_free())
        memo->spare_cell = std::move(replaced);
    memo->changed_at = now;
    ++clock;
}

namespace detail {

bool source_changed_since(ReactiveKey key, std::uint64_t ran_at) {
    // The node does not run while its sources are brought up to date, so its
    // list of sources stays as it is; each step reads the next one.
    for (std::size_t next = 0;; ++next) {
        ReactiveKey source;
        {
            HeldRuntime runtime;
            const NodeSlot* node = runtime->nodes.get(key);
            if (!node || next >= node->sources.size()) return false;
            source = node->sources[next].node;
        }
        refresh_memo(source);
        HeldRuntime runtime;
        const NodeSlot* node = runtime->nodes.get(source);
        if (node && node->changed_at > ran_at) return true;
    }
}

void refresh_memo(ReactiveKey key) {
    std::uint64_t ran_at = 0;
    NodeState state;
    {
        HeldRuntime runtime;
        const NodeSlot* memo = runtime->nodes.get(key);
        if (!memo || memo->kind != NodeKind::Memo || memo->state == NodeState::Clean) return;
        state = memo->state;
        ran_at = memo->ran_at;
    }
    if (state == NodeState::Check) {
        if (!source_changed_since(key, ran_at)) {
            HeldRuntime runtime;
            if (NodeSlot* memo = runtime->nodes.get(key)) memo->state = NodeState::Clean;
            return;
        }
    }
    std::shared_ptr<const MemoCompute> compute;
    std::vector<CleanupCallback> cleanups;
    ReactiveKey owner;
    CellRef spare;
    {
        HeldRuntime runtime;
        NodeSlot* memo = runtime->nodes.get(key);
        if (!memo || !memo->compute) return;
        compute = memo->compute;
        owner = memo->owner;
        cleanups = std::exchange(memo->cleanups, {});
        spare = std::move(memo->spare_cell);
    }
    run_cleanups(cleanups);
    CellRef value;
    run_observed(key, owner, [&] { value = (*compute)(std::move(spare)); });
    if (!value) return;
    HeldRuntime runtime;
    runtime->store_memo_value(key, std::move(value));
}

ReactiveKey create_memo_node(std::shared_ptr<const MemoCompute> compute, MemoEquals equals, bool reuses_cells,
                             const CreationSite& site) {
    ReactiveKey key;
    {
        HeldRuntime runtime;
        key = runtime->create_node(NodeKind::Memo, runtime->current_owner, site);
        NodeSlot& memo = runtime->nodes.at(key);
        memo.compute = std::move(compute);
        memo.equals = equals;
        memo.reuses_cells = reuses_cells;
        memo.state = NodeState::Dirty;
    }
    refresh_memo(key);
    return key;
}

} // namespace detail
} // namespace kuv
