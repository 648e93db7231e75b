// Memo refresh: a memo recomputes only when a source changed after its last
// run, and keeps its old value (and change stamp) when the new one is equal.
#include "runtime_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/memo.hpp>

namespace kuv {

void ReactiveRuntime::store_memo_value(ReactiveKey key, NodeSlot& memo, detail::CellRef value) {
    const std::uint64_t now = clock;
    memo.ran_at = now;
    memo.state = NodeState::Clean;
    detail::NodeHead& memo_head = head(key);
    const detail::CellRef& stored = memo_head.cell;
    if (stored && memo.equals) {
        detail::ReadBorrow borrow(*stored.get());
        if (memo.equals(*stored.get(), *value.get())) {
            memo_head.set_current(key, true);
            if (memo.reuses_cells) memo.spare_cell = std::move(value);
            return;
        }
    }
    detail::CellRef replaced = memo_head.replace_cell(key, std::move(value));
    // A reader that still holds the old value keeps it to itself.
    if (memo.reuses_cells && replaced && replaced.get()->is_unshared() && replaced.get()->is_free())
        memo.spare_cell = std::move(replaced);
    memo.changed_at = now;
    ++clock;
}

namespace detail {
namespace {

// One run of a memo's computation. The computation is moved out of the node
// for the run, as an effect's body is, so a memo that disposes itself keeps
// it until it returns and a memo that reads itself meanwhile finds none to
// run again.
struct MemoRun {
    std::unique_ptr<const MemoCompute> compute;
    CellRef spare;
    ReactiveKey saved_owner;
};

enum class Begun { Nothing, Cleanups, Run };

// With the runtime held: a memo with cleanups hands them over (Cleanups);
// otherwise, when its owner is live, the memo becomes the observer under its
// owner with its computation moved into `run` (Run). Inline: every link of
// a chain of memos starts a run through it.
[[gnu::always_inline]] inline Begun begin_memo_run(ReactiveRuntime& runtime, ReactiveKey key, NodeSlot& memo,
                                                   MemoRun& run, std::vector<CleanupCallback>& cleanups) {
    if (!memo.compute) return Begun::Nothing;
    if (!memo.cleanups.empty()) {
        cleanups = std::exchange(memo.cleanups, {});
        return Begun::Cleanups;
    }
    if (!runtime.owners.contains(memo.owner)) return Begun::Nothing;
    run.compute = std::move(memo.compute);
    run.spare = std::move(memo.spare_cell);
    run.saved_owner = std::exchange(runtime.current_owner, memo.owner);
    runtime.push_observer(key, memo);
    return Begun::Run;
}

// With the runtime held: ends the run and gives the computation back;
// answers the memo while live. Inline: every link of a chain ends a run.
[[gnu::always_inline]] inline NodeSlot* end_memo_run(ReactiveRuntime& runtime, ReactiveKey key, MemoRun& run) noexcept {
    NodeSlot* memo = runtime.end_run(key);
    runtime.current_owner = run.saved_owner;
    if (memo && !memo->compute) memo->compute = std::move(run.compute);
    run.compute.reset();
    return memo;
}

// Runs the memo's cleanups, then begins its run; false when there is no run.
[[gnu::noinline]] bool begin_after_cleanups(ReactiveKey key, MemoRun& run, std::vector<CleanupCallback>& cleanups) {
    for (;;) {
        run_cleanups(cleanups);
        cleanups.clear();
        HeldRuntime runtime;
        NodeSlot* memo = runtime->nodes.get(key);
        if (!memo) return false;
        const Begun begun = begin_memo_run(*runtime, key, *memo, run, cleanups);
        if (begun != Begun::Cleanups) return begun == Begun::Run;
    }
}

// Runs a begun run and stores the value; answers the memo's change stamp
// then, 0 once it is gone.
std::uint64_t recompute(ReactiveKey key, MemoRun& run) {
    Cleanup unwind = [&] {
        if (ReactiveRuntime* runtime = runtime_if_free()) end_memo_run(*runtime, key, run);
    };
    CellRef value = run.compute->compute(std::move(run.spare));
    std::move(unwind).cancel();
    HeldRuntime runtime;
    NodeSlot* memo = end_memo_run(*runtime, key, run);
    if (!memo) return 0;
    if (value) runtime->store_memo_value(key, *memo, std::move(value));
    return memo->changed_at;
}

// Brings the memo up to date and answers its change stamp then, 0 once it
// is gone: the reader checking its sources learns it without a step of its own.
std::uint64_t refresh_and_stamp(ReactiveKey key) {
    MemoRun run;
    std::vector<CleanupCallback> cleanups;
    Begun begun = Begun::Nothing;
    // A memo marked for a check recomputes only when a source changed after its last run.
    bool checking = false;
    std::uint64_t ran_at = 0;
    {
        HeldRuntime runtime;
        NodeSlot* memo = runtime->nodes.get(key);
        if (!memo) return 0;
        if (memo->kind != NodeKind::Memo || memo->state == NodeState::Clean) return memo->changed_at;
        if (memo->state == NodeState::Dirty) {
            begun = begin_memo_run(*runtime, key, *memo, run, cleanups);
            if (begun == Begun::Nothing) return memo->changed_at;
        } else {
            checking = true;
            ran_at = memo->ran_at;
        }
    }
    if (checking) {
        const bool changed = source_changed_since(key, ran_at, SourceCheck::EverySource);
        HeldRuntime runtime;
        NodeSlot* memo = runtime->nodes.get(key);
        if (!memo) return 0;
        if (!changed) {
            memo->state = NodeState::Clean;
            runtime->head(key).set_current(key, true);
            return memo->changed_at;
        }
        begun = begin_memo_run(*runtime, key, *memo, run, cleanups);
        if (begun == Begun::Nothing) return memo->changed_at;
    }
    if (begun == Begun::Cleanups && begin_after_cleanups(key, run, cleanups)) begun = Begun::Run;
    if (begun == Begun::Run) return recompute(key, run);
    HeldRuntime runtime;
    const NodeSlot* memo = runtime->nodes.get(key);
    return memo ? memo->changed_at : 0;
}

} // namespace

bool source_changed_since(ReactiveKey key, std::uint64_t ran_at, SourceCheck extent) {
    // The node does not run while its sources are brought up to date, so its
    // list of sources stays as it is; each step reads the next one. A source
    // that needs no refresh is looked at in the same step, and the last one
    // is known as it is read: a check of one source takes the runtime once.
    bool changed = false;
    for (std::size_t next = 0;; ++next) {
        ReactiveKey stale_memo;
        std::uint64_t changed_at = 0;
        bool last;
        {
            HeldRuntime runtime;
            const NodeSlot* node = runtime->nodes.get(key);
            if (!node || next >= node->sources.size()) return changed;
            last = next + 1 == node->sources.size();
            const ReactiveKey source = node->sources[next].node;
            if (const NodeSlot* read = runtime->nodes.get(source)) {
                if (read->kind == NodeKind::Memo && read->state != NodeState::Clean)
                    stale_memo = source;
                else
                    changed_at = read->changed_at;
            }
        }
        if (!stale_memo.is_null()) changed_at = refresh_and_stamp(stale_memo);
        changed = changed || changed_at > ran_at;
        if (last || (changed && extent == SourceCheck::UntilChanged)) return changed;
    }
}

void refresh_memo(ReactiveKey key) { refresh_and_stamp(key); }

ReactiveKey create_memo_node(std::unique_ptr<const MemoCompute> compute, MemoEquals equals, bool reuses_cells,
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
