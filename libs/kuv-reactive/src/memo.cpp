// Memo refresh: a memo recomputes only when a source changed after its last
// run, and keeps its old value (and change stamp) when the new one is equal.
#include "runtime_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/memo.hpp>

#include <optional>

namespace kuv {

// Inline: every recomputed link of a chain stores its value.
[[gnu::always_inline]] inline void ReactiveRuntime::store_memo_value(ReactiveKey key, NodeSlot& memo,
                                                                     detail::CellRef&& value) {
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

// One run of a memo's computation. A memo that disposes itself keeps its
// computation until it returns, as an effect keeps its body (see
// `ReactiveRuntime::retired_bodies`); a memo that reads itself meanwhile
// does not run again.
struct MemoRun {
    const MemoCompute* compute;
    // The memo's spare cell going in, its new value coming out.
    CellRef cell;
    ReactiveKey saved_owner;
};

enum class Begun { Nothing, Cleanups, Run };

// With the runtime held: a memo with cleanups hands them over (Cleanups);
// otherwise, when its owner is live, the memo becomes the observer under its
// owner (Run). Inline: every link of a chain of memos starts a run through it.
[[gnu::always_inline]] inline Begun begin_memo_run(ReactiveRuntime& runtime, ReactiveKey key, NodeSlot& memo,
                                                   MemoRun& run, std::vector<CleanupCallback>& cleanups) {
    if (!memo.compute || memo.running) return Begun::Nothing;
    if (!memo.cleanups.empty()) {
        cleanups = std::exchange(memo.cleanups, {});
        return Begun::Cleanups;
    }
    if (!runtime.owners.contains(memo.owner)) return Begun::Nothing;
    run.compute = memo.compute.get();
    run.cell = std::move(memo.spare_cell);
    run.saved_owner = std::exchange(runtime.current_owner, memo.owner);
    runtime.push_observer(key, memo);
    return Begun::Run;
}

// With the runtime held: ends the run; answers the memo while live, and
// otherwise releases its computation. Inline: every link of a chain ends a run.
[[gnu::always_inline]] inline NodeSlot* end_memo_run(ReactiveRuntime& runtime, ReactiveKey key, MemoRun& run) noexcept {
    NodeSlot* memo = runtime.end_run(key);
    runtime.current_owner = run.saved_owner;
    if (!memo) [[unlikely]]
        runtime.release_retired_body(key);
    return memo;
}

// What a check waits for with the runtime free: the program's code runs
// between its steps.
enum class Wait : std::uint8_t { Ended, Cleanups, Compute };

// One check of a node's sources, bringing the memos it meets up to date.
// With the runtime held it goes as far as it can without the program's code:
// down a chain of memos marked for a check in one step, and from a
// recomputed memo's value to the start of its reader's run in one more. A
// memo's cleanups and computation run with the runtime free between steps.
class SourceCheckRun {
public:
    // Begins with `bottom` on top of the checks under way.
    SourceCheckRun(ReactiveRuntime& runtime, const CheckFrame& bottom, SourceCheck extent)
        : m_base(runtime.check_frames.size()), m_extent(extent) {
        runtime.check_frames.push_back(bottom);
    }
    SourceCheckRun(const SourceCheckRun&) = delete;
    SourceCheckRun& operator=(const SourceCheckRun&) = delete;

    // Runs the check to its end and answers the bottom frame's result: the
    // change stamp of a memo brought up to date (0 once it is gone), or
    // whether a source of another node changed.
    std::uint64_t run() {
        Cleanup unwind = [this] {
            if (ReactiveRuntime* runtime = runtime_if_free()) abandon(*runtime);
        };
        for (;;) {
            Wait wait;
            {
                HeldRuntime runtime;
                wait = advance(*runtime);
            }
            if (wait == Wait::Ended) break;
            if (wait == Wait::Cleanups) {
                run_cleanups(m_cleanups);
                m_cleanups.clear();
            } else {
                m_run.compute->compute(m_run.cell);
            }
        }
        std::move(unwind).cancel();
        return m_answer;
    }

private:
    // With the runtime held: takes the check to the next wait, first ending
    // the computation that has just returned.
    Wait advance(ReactiveRuntime& runtime) {
        std::vector<CheckFrame>& frames = runtime.check_frames;
        if (!m_computed.is_null()) store_computed(runtime);
        while (frames.size() > m_base) {
            CheckFrame& top = frames.back();
            // Every frame's node was live when its frame was pushed.
            NodeSlot* node = runtime.nodes.get_once_live(top.node);
            if (!node) {
                pop(frames, top.recomputes ? 0 : top.changed);
                continue;
            }
            // The node does not run while its sources are checked, so its
            // list stays as it is; disposing a source only shortens it.
            if (top.next_source < node->sources.size()) {
                const ReactiveKey source = node->sources[top.next_source].node;
                const NodeSlot* read = runtime.nodes.get_once_live(source);
                if (read && read->kind == NodeKind::Memo && read->state != NodeState::Clean) {
                    // Brought up to date before the check goes on; a memo
                    // marked dirty recomputes without a check of its own.
                    const bool dirty = read->state == NodeState::Dirty;
                    frames.push_back({source, read->ran_at, dirty ? CheckFrame::no_more_sources : 0, dirty, true});
                } else {
                    take_stamp(top, read ? read->changed_at : 0);
                }
                continue;
            }
            if (!top.recomputes) {
                pop(frames, top.changed);
                continue;
            }
            const ReactiveKey key = top.node;
            if (!top.changed) {
                node->state = NodeState::Clean;
                runtime.head(key).set_current(key, true);
                pop(frames, node->changed_at);
                continue;
            }
            // Decided: after its cleanups the memo only starts its run.
            top.next_source = CheckFrame::no_more_sources;
            switch (begin_memo_run(runtime, key, *node, m_run, m_cleanups)) {
            case Begun::Nothing:
                pop(frames, node->changed_at);
                continue;
            case Begun::Cleanups:
                return Wait::Cleanups;
            case Begun::Run:
                m_computed = key;
                return Wait::Compute;
            }
        }
        return Wait::Ended;
    }

    // With the runtime held: ends the run of the memo on top, stores its
    // value and hands its change stamp to its reader.
    void store_computed(ReactiveRuntime& runtime) {
        const ReactiveKey key = std::exchange(m_computed, ReactiveKey::null());
        NodeSlot* memo = end_memo_run(runtime, key, m_run);
        std::uint64_t stamp = 0;
        if (memo) {
            runtime.store_memo_value(key, *memo, std::move(m_run.cell));
            stamp = memo->changed_at;
        }
        m_run.cell = {};
        pop(runtime.check_frames, stamp);
    }

    // Takes the decided frame on top off, its result going to the frame
    // below or, for the bottom frame, to the check's answer.
    void pop(std::vector<CheckFrame>& frames, std::uint64_t result) {
        frames.pop_back();
        if (frames.size() == m_base)
            m_answer = result;
        else
            take_stamp(frames.back(), result);
    }

    // The frame's next source has the change stamp `stamp`. Only the bottom
    // frame may stop at the first change: a memo brings every source up to
    // date, in order, before it recomputes.
    void take_stamp(CheckFrame& frame, std::uint64_t stamp) const {
        frame.changed = frame.changed || stamp > frame.ran_at;
        ++frame.next_source;
        if (frame.changed && !frame.recomputes && m_extent == SourceCheck::UntilChanged)
            frame.next_source = CheckFrame::no_more_sources;
    }

    // After a throw: ends the run under way and drops the check's frames.
    void abandon(ReactiveRuntime& runtime) noexcept {
        if (!m_computed.is_null()) end_memo_run(runtime, m_computed, m_run);
        runtime.check_frames.resize(m_base);
    }

    std::size_t m_base;
    SourceCheck m_extent;
    // The memo whose computation runs or has just returned, and its run.
    ReactiveKey m_computed = ReactiveKey::null();
    MemoRun m_run;
    std::vector<CleanupCallback> m_cleanups;
    std::uint64_t m_answer = 0;
};

// Brings the memo up to date and answers its change stamp then, 0 once it is gone.
std::uint64_t refresh_and_stamp(ReactiveKey key) {
    std::optional<SourceCheckRun> check;
    {
        HeldRuntime runtime;
        NodeSlot* memo = runtime->nodes.get(key);
        if (!memo) return 0;
        if (memo->kind != NodeKind::Memo || memo->state == NodeState::Clean) return memo->changed_at;
        const bool dirty = memo->state == NodeState::Dirty;
        check.emplace(*runtime, CheckFrame{key, memo->ran_at, dirty ? CheckFrame::no_more_sources : 0, dirty, true},
                      SourceCheck::EverySource);
    }
    return check->run();
}

} // namespace

bool source_changed_since(ReactiveKey key, std::uint64_t ran_at, SourceCheck extent) {
    std::optional<SourceCheckRun> check;
    {
        HeldRuntime runtime;
        if (!runtime->nodes.contains(key)) return false;
        check.emplace(*runtime, CheckFrame{key, ran_at, 0, false, false}, extent);
    }
    return check->run() != 0;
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
