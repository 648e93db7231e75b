// The per-thread runtime record and the exclusive access to it. Shared by the
// library's sources and its tests; not part of the public interface.
//
// Edges remember their place in the other node's list and nodes stamp the run
// that last read them, so unlinking and repeated reads need no search; the
// drain's per-round run counts live on the nodes too. A re-run keeps the edges
// it reads again and unlinks only the others when it ends, so a signal's
// readers keep their order and the drain rarely has to sort. Orders and
// visible behaviour are those of plain linear scans: these only make them
// cheaper.
#pragma once

#include "observer_stack.hpp"
#include "slot_arena.hpp"

#include <kuv/base/once_fn.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/memo.hpp>
#include <kuv/reactive/node_read.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/value_cell.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <typeindex>
#include <utility>
#include <vector>

namespace kuv {

enum class NodeKind : std::uint8_t { Signal = 0, Memo = 1, Effect = 2 };
enum class NodeState : std::uint8_t { Clean = 0, Check = 1, Dirty = 2 };

using CleanupCallback = OnceFn<void()>;

using detail::Edge;

// Fields used on every propagation, drain step and memo run come first; the
// creation site, read only for warnings, last.
struct NodeSlot {
    NodeState state = NodeState::Clean;
    NodeKind kind = NodeKind::Signal;
    bool queued = false;
    std::uint8_t priority = 1;
    // While the node runs as an observer: the sources it has read so far in
    // this run lead `sources`; the edges after them are the last run's, not
    // read again yet, and are unlinked when the run ends.
    bool running = false;
    bool reuses_cells = false;
    std::uint32_t sources_read = 0;
    std::uint32_t depth = 0;
    std::uint64_t changed_at = 0;
    std::uint64_t ran_at = 0;
    std::uint64_t sequence = 0;
    // The drain round this effect was last taken in, and how often then.
    std::uint64_t counted_round = 0;
    std::uint32_t round_takes = 0;
    std::vector<Edge> sources;      // nodes read during the last run, no duplicates
    std::vector<Edge> subscribers;  // nodes that read this one
    ReactiveKey owner = ReactiveKey::null();
    std::unique_ptr<const detail::MemoCompute> compute;
    std::unique_ptr<const detail::EffectRunner> effect;
    detail::MemoEquals equals = nullptr;
    // A memo's value cell that nothing reads any more, refilled by its next
    // run; kept only where the memo's type allows it (`reuses_cells`).
    detail::CellRef spare_cell;
    std::vector<CleanupCallback> cleanups;
    CreationSite site{"", 0, 0};
};

struct ContextEntry {
    std::type_index type;
    std::shared_ptr<void> value;
};

struct OwnerEntry {
    std::vector<ReactiveKey> children;
    std::vector<ReactiveKey> nodes;
    std::vector<CleanupCallback> cleanups;
    ReactiveKey parent = ReactiveKey::null();
    std::vector<ContextEntry> context;
    std::uint32_t depth = 0;
};

// What a node removed while it runs kept of its callables.
struct RetiredBody {
    ReactiveKey node;
    std::unique_ptr<const detail::EffectRunner> effect;
    std::unique_ptr<const detail::MemoCompute> compute;
};

// Where an effect runs in a drain: by priority, then owner depth, then creation.
struct DrainOrder {
    std::uint8_t priority = 0;
    std::uint32_t depth = 0;
    std::uint64_t sequence = 0;
    friend auto operator<=>(const DrainOrder&, const DrainOrder&) = default;
};

namespace detail {
// A node whose sources a check brings up to date, in order: the node the
// check was asked about at the bottom, above it the memos met on the way
// that wait for their own sources. Kept on a list, not the call stack, so a
// long chain of memos is walked in a loop to any depth.
struct CheckFrame {
    ReactiveKey node;
    // The node's last run: a source stamped later has changed.
    std::uint64_t ran_at;
    // The next source to look at; `no_more_sources` once the check is decided.
    std::uint32_t next_source;
    bool changed;
    // A memo recomputes when a source changed; the node the check was asked
    // about only learns whether one did.
    bool recomputes;
    static constexpr std::uint32_t no_more_sources = ~std::uint32_t{0};
};
} // namespace detail

// A node to mark, reached through the edge at `source_position` of its sources.
struct DirtyMark {
    ReactiveKey node;
    std::uint32_t source_position;
    NodeState level;
};

class ReactiveRuntime {
public:
    ReactiveRuntime();
    ReactiveRuntime(const ReactiveRuntime&) = delete;
    ReactiveRuntime& operator=(const ReactiveRuntime&) = delete;
    ~ReactiveRuntime();

    SlotArena<NodeSlot> nodes;
    // Per node slot, by the same index: the key, the value cell and the read
    // stamp, published to the inline read path (t_read_view).
    std::vector<detail::NodeHead> heads;
    SlotArena<OwnerEntry> owners;
    ObserverStack observers;
    std::vector<ReactiveKey> pending;
    // The effects of the drain round that runs now, taken from `pending` in
    // drain order, and the next one to take; the list keeps its capacity
    // between drains. Only the drain uses them.
    std::vector<ReactiveKey> round_effects;
    std::size_t round_next = 0;
    // Whether `pending` was queued in drain order, and the last one's order.
    bool pending_in_order = true;
    DrainOrder last_queued;
    // The bodies of effects and the computations of memos removed while they
    // run, each kept until its run ends: a body that disposes its own node
    // returns before it is released.
    std::vector<RetiredBody> retired_bodies;
    std::vector<std::shared_ptr<const TurnHook>> turn_hooks;
    std::vector<CleanupCallback> turn_end_callbacks;
    // Whether a round's end has callbacks or hooks to run: tested once by
    // every drain. Kept by defer_turn_end_work, add_turn_hook and
    // take_turn_end_callbacks.
    bool has_turn_end_work = false;
    ReactiveKey root_owner;
    ReactiveKey current_owner;
    std::uint64_t clock = 1;
    std::uint64_t next_sequence = 0;
    // Null while none is installed; an empty one counts as none.
    std::shared_ptr<FlushScheduler> flush_scheduler;
    std::shared_ptr<void> task_spawner;
    std::type_index task_spawner_type = typeid(void);
    std::uint32_t batch_depth = 0;
    bool draining = false;
    // Also set while draining, so a write tests one flag for both.
    bool flush_scheduled = false;
    // Drains running their round's turn-end callbacks and hooks now: a drain
    // begun meanwhile is nested in them, as deep as this count.
    std::uint32_t round_ends_running = 0;
    // Set when a drain nested too deep was refused: the drains around it end
    // at their round's end instead of starting another, the outermost
    // clearing it.
    bool runaway_nesting = false;

    // Serial of the next observer run (0 is never used) and of drain rounds.
    std::uint64_t next_run = 1;
    std::uint64_t round_serial = 0;
    // The readers of memos still to mark for a check, as their subscriber
    // edges; reused by mark_readers so a write allocates nothing.
    std::vector<Edge> work_list;
    // The checks under way, innermost last; each check owns the frames from
    // where it began, and a check nested in a memo's computation ends before
    // the computation returns.
    std::vector<detail::CheckFrame> check_frames;

    ReactiveKey create_node(NodeKind kind, ReactiveKey owner, const CreationSite& site);
    // Removes a live node with its value; its subscribers stay unmarked.
    void remove_node(ReactiveKey node);
    // Releases the body or computation of a removed node whose run has ended.
    void release_retired_body(ReactiveKey node) noexcept;
    // The head of a live node.
    detail::NodeHead& head(ReactiveKey node) { return heads[node.slot_index()]; }
    // Starts a run of `node` as the observer of the reads that follow.
    void push_observer(ReactiveKey key) { push_observer(key, nodes.at(key)); }
    void push_observer(ReactiveKey key, NodeSlot& node);
    void push_untracked_marker() {
        observers.push({untracked_marker, 0});
        publish_no_observer();
    }
    // Ends the top run (a node's: unlinks the sources it did not read again)
    // and answers the node of that run while it is live.
    NodeSlot* pop_observer() noexcept;
    // Ends the run of `key` (the top one but after a reset) and answers its
    // node while live. The usual end pops one frame and looks the node up once.
    NodeSlot* end_run(ReactiveKey key) noexcept;
    // The same for any end: after a reset, for a node gone or with sources
    // of its last run left unread.
    [[gnu::noinline]] NodeSlot* end_run_unusual(ReactiveKey key) noexcept;
    void track(ReactiveKey source);
    // Marks the dependents of a node that changed, queueing effects.
    void mark_dirty(const NodeSlot& changed, NodeState level);
    // The same for a node with any number of readers.
    void mark_subscribers(const NodeSlot& changed, NodeState level);
    // Marks the reader at the end of a subscriber edge, then its readers.
    void mark_subscriber(const Edge& edge, NodeState level);
    // Marks the readers of a memo just marked for a check, and theirs.
    void mark_readers(const NodeSlot& memo);
    // Marks one node; answers whether its readers are to be marked too (a memo).
    bool mark(const DirtyMark& mark, NodeSlot& node);
    void queue_effect(ReactiveKey key, NodeSlot& effect);
    // After effects were queued: outside batches, when no drain is scheduled
    // or under way, schedules one and answers whether the flush scheduler is
    // to be called once the runtime is released.
    bool flush_due() noexcept {
        // A drain under way counts as scheduled.
        if (batch_depth != 0 || flush_scheduled) return false;
        flush_scheduled = true;
        return flush_scheduler != nullptr;
    }
    // Queues an effect on a full pending list, growing it first.
    [[gnu::noinline, gnu::cold]] void push_pending_growing(ReactiveKey key);
    // Takes the pending list, in drain order.
    void take_pending(std::vector<ReactiveKey>& taken);
    // Takes the only pending effect, which needs no ordering.
    ReactiveKey take_lone_pending() noexcept {
        const ReactiveKey key = pending.back();
        pending.pop_back();
        pending_in_order = true;
        return key;
    }
    // Unlinks the node from its sources and hands back its cleanups, unrun.
    std::vector<CleanupCallback> clear_sources(ReactiveKey node);
    // Unlinks the node from its subscribers without marking them.
    void clear_subscribers(NodeSlot& node);
    // Stores a memo's new value, moved from `value`, unless it equals the
    // stored one.
    void store_memo_value(ReactiveKey key, NodeSlot& memo, detail::CellRef&& value);
    // Stamps the next clock value and answers it.
    std::uint64_t stamp() { return clock++; }
    void clear_transient_state() noexcept;
    // Queues a turn-end callback of the running drain round or batch.
    void defer_turn_end_work(CleanupCallback work);
    // Takes the turn-end callbacks queued so far, leaving the hooks.
    std::vector<CleanupCallback> take_turn_end_callbacks() noexcept;
    // Tells the inline read path which observer run records reads now and
    // which source it expects next; called after every change to the
    // observer stack, to the top observer's sources or to the node arena.
    void publish_observer() noexcept;
    // The same for a known top run and its node (null when it is gone).
    void publish_observer(std::uint64_t run, NodeSlot* node) noexcept;
    // The same for no tracking run on top: none or the untracked marker.
    void publish_no_observer() noexcept { detail::t_read_view.observer_run = 0; }
    // Makes effects dropped from the queue (by a reset or a throw in the
    // drain) schedulable again by the next write to one of their sources.
    void release_dropped_effects(std::span<const ReactiveKey> dropped) noexcept;
    // Releases and forgets the effects of the drain round not taken yet.
    void drop_round_effects() noexcept;
};

// The thread's runtime; whether a bookkeeping step has it now is whether the
// read view's `readable_count` is 0. Both are constinit, so the inline fast
// path below reads them with plain loads.
extern constinit thread_local ThreadSlot<ReactiveRuntime> t_runtime;

// Creates the runtime on first use; panics once the thread tore it down or
// when it is already taken.
ReactiveRuntime& take_runtime_slow();

// Exclusive use of the calling thread's runtime for one bookkeeping step.
// Taken several times by every write and run, it is always inlined: a call
// would cost more than the step itself.
class HeldRuntime {
public:
    [[gnu::always_inline]] HeldRuntime() {
        // Readable heads mean a runtime that is free.
        detail::ReadView& view = detail::t_read_view;
        if (view.readable_count != 0) [[likely]] {
            view.readable_count = 0;
            m_runtime = t_runtime.if_created();
        } else {
            m_runtime = &take_runtime_slow();
        }
    }
    // Adopts the runtime a caller has taken already (the inline write step).
    struct Adopt {};
    [[gnu::always_inline]] explicit HeldRuntime(Adopt) : m_runtime(t_runtime.if_created()) {}
    HeldRuntime(const HeldRuntime&) = delete;
    HeldRuntime& operator=(const HeldRuntime&) = delete;
    [[gnu::always_inline]] ~HeldRuntime() {
        detail::ReadView& view = detail::t_read_view;
        view.readable_count = view.head_count;
    }

    ReactiveRuntime* operator->() const noexcept { return m_runtime; }
    ReactiveRuntime& operator*() const noexcept { return *m_runtime; }

private:
    ReactiveRuntime* m_runtime;
};

// The runtime without taking it, for steps that must not fail (restoring an
// owner, popping an observer while unwinding); null when it is taken or the
// thread has none.
ReactiveRuntime* runtime_if_free() noexcept;

namespace detail {
// How far a check of a node's sources goes: an effect's check stops at the
// first changed source, as the effect runs then and brings the others up to
// date as it reads them; a memo's brings every source up to date, in order,
// before it recomputes.
enum class SourceCheck : std::uint8_t { UntilChanged, EverySource };

// Whether a source of the node (a memo brought up to date first) changed
// after `ran_at`, the node's last run.
bool source_changed_since(ReactiveKey node, std::uint64_t ran_at, SourceCheck extent);
} // namespace detail

// Whether a run left sources of the last run unread. Compared as addresses:
// the count of an edge list would take a division by the edge's size.
inline bool has_unread_sources(const NodeSlot& node) noexcept {
    return node.sources.data() + node.sources_read != std::to_address(node.sources.end());
}

// Unlinks the sources a run did not read again. Kept out of the run's end,
// which most runs reach without anything to unlink.
[[gnu::noinline]] void unlink_unread_sources(SlotArena<NodeSlot>& nodes, NodeSlot& node) noexcept;

// Runs cleanups in order, each once.
void run_cleanups(std::vector<CleanupCallback>& cleanups);

// The small steps of every write and every run, inline for their callers.

[[gnu::always_inline]] inline void ReactiveRuntime::push_observer(ReactiveKey key, NodeSlot& node) {
    node.running = true;
    node.sources_read = 0;
    const std::uint64_t run = next_run++;
    // The run expects the last run's sources from the first. Published before
    // the push, whose store the compiler cannot tell apart from the node's
    // fields: nothing reads the view in between.
    detail::ReadView& view = detail::t_read_view;
    view.expected = node.sources.data();
    view.expected_end = std::to_address(node.sources.end());
    view.sources_read = &node.sources_read;
    observers.push({key, run});
    view.observer_run = run;
}

inline void ReactiveRuntime::publish_observer(std::uint64_t run, NodeSlot* node) noexcept {
    detail::ReadView& view = detail::t_read_view;
    view.observer_run = run;
    if (!node) [[unlikely]] {
        // An observer disposed while it runs records nothing more: each of
        // its tracked reads goes out of line and meets the stale key there,
        // the sources it read before included.
        view.observer_run = detail::gone_observer_run;
        view.expected = nullptr;
        view.expected_end = nullptr;
        view.sources_read = nullptr;
        return;
    }
    view.expected = node->sources.data() + node->sources_read;
    view.expected_end = node->sources.data() + node->sources.size();
    view.sources_read = &node->sources_read;
}

inline NodeSlot* ReactiveRuntime::end_run(ReactiveKey key) noexcept {
    NodeSlot* node = nodes.get_once_live(key);
    // The usual end calls nothing, so its callers keep nothing in registers
    // across it: the run's frame is on top, its node live, and it read every
    // source of its last run again (the read view follows the run on top to
    // its end).
    const detail::ReadView& view = detail::t_read_view;
    if (observers.back().node != key || !node || view.expected != view.expected_end) [[unlikely]]
        return end_run_unusual(key);
    observers.pop();
    node->running = false;
    // A drain's run leaves the stack empty (its top frame of no run); a nested
    // one returns to its reader, live when its frame was pushed.
    const ObserverFrame& reader = observers.back();
    if (reader.run == 0)
        publish_no_observer();
    else
        publish_observer(reader.run, nodes.get_once_live(reader.node));
    return node;
}

inline void ReactiveRuntime::mark_dirty(const NodeSlot& changed, NodeState level) {
    // Most written signals have one reader: it is marked without the loop.
    if (changed.subscribers.size() == 1)
        mark_subscriber(changed.subscribers.front(), level);
    else
        mark_subscribers(changed, level);
}

inline void ReactiveRuntime::mark_subscriber(const Edge& edge, NodeState level) {
    NodeSlot* node = nodes.get_once_live(edge.node);
    if (node && mark({edge.node, edge.position, level}, *node)) mark_readers(*node);
}

inline bool ReactiveRuntime::mark(const DirtyMark& mark, NodeSlot& node) {
    if (node.state >= mark.level) return false;
    // A running node has not read this source again yet: the edge is the
    // last run's, as if the run had started without it.
    if (node.running && mark.source_position >= node.sources_read) return false;
    node.state = mark.level;
    if (node.kind == NodeKind::Effect) {
        queue_effect(mark.node, node);
        return false;
    }
    if (node.kind != NodeKind::Memo) return false;
    // Its readers bring it up to date first.
    head(mark.node).set_current(mark.node, false);
    return true;
}

// Flattened: left to itself the compiler calls the queue's push_back out of
// line in the write, which costs more than the push. A full queue grows out
// of line first, so the push left inline never reallocates and the write
// keeps no registers for a reallocation.
[[gnu::flatten]] inline void ReactiveRuntime::queue_effect(ReactiveKey key, NodeSlot& effect) {
    if (effect.queued) return;
    effect.queued = true;
    const DrainOrder order{effect.priority, effect.depth, effect.sequence};
    if (!pending.empty() && order < last_queued) pending_in_order = false;
    last_queued = order;
    if (std::to_address(pending.end()) == pending.data() + pending.capacity()) [[unlikely]] {
        push_pending_growing(key);
        return;
    }
    pending.push_back(key);
}

} // namespace kuv
