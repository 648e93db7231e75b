/*
 * Keeps one reactive runtime per thread and lets one holder at a time use it. The thread's read
 * view doubles as the lock: its readable count is zero while the runtime is taken, so a nested
 * take panics and runtime_if_free answers null. Node heads lie in an array indexed like the node
 * arena, and the view points into it, so creating a node must update the view when the array
 * grows. The rest resets queued work, keeps the turn-end callbacks and swaps installed hooks and
 * schedulers.
 */
#include "runtime_private.hpp"

#include <kuv/base/panic.hpp>

#include <algorithm>

namespace kuv {

constinit thread_local ThreadSlot<ReactiveRuntime> t_runtime{
    "kuv-reactive: reactive runtime used after its thread was torn down"};
namespace detail {
constinit thread_local ReadView t_read_view;
}

void panic_invalid_key() { throw Panic("kuv-reactive: invalid arena key"); }

void lazy_init_runtime() { (void)t_runtime.if_alive(); }

ReactiveRuntime& take_runtime_slow() {
    // Comes before the test: the first use on a thread makes the runtime, whose constructor sets
    // the count. Tested earlier, a thread without a runtime would look like one whose runtime is
    // taken.
    ReactiveRuntime& runtime = t_runtime.get();
    // A runtime publishes its heads when it is made: none readable now means taken.
    if (detail::t_read_view.readable_count == 0)
        throw Panic("kuv-reactive: runtime already borrowed (reactive operation used while the runtime is in use)");
    detail::t_read_view.readable_count = 0;
    return runtime;
}

// Answers null where a take would throw or would have to make a runtime, so noexcept and unwinding
// code can call it.
ReactiveRuntime* runtime_if_free() noexcept {
    return detail::t_read_view.readable_count == 0 ? nullptr : t_runtime.if_created();
}

ReactiveRuntime::ReactiveRuntime() {
    root_owner = owners.insert(OwnerEntry{});
    current_owner = root_owner;
    // The node arena's sentinel slot gets a head too, so a free runtime
    // always has readable heads.
    heads.resize(nodes.slot_count());
    detail::ReadView& view = detail::t_read_view;
    view.heads = heads.data();
    view.head_count = static_cast<std::uint32_t>(heads.size());
    view.readable_count = view.head_count;
}

ReactiveRuntime::~ReactiveRuntime() {
    // From here on every read and every step takes the out-of-line path,
    // which reports the use after teardown.
    detail::t_read_view = detail::ReadView{};
}

// With the runtime held. A node whose owner is gone is still made, with depth 0 and in no owner's
// list.
ReactiveKey ReactiveRuntime::create_node(NodeKind kind, ReactiveKey owner, const CreationSite& site) {
    OwnerEntry* owner_entry = owners.get(owner);
    NodeSlot slot;
    slot.owner = owner;
    slot.site = site;
    slot.depth = owner_entry ? owner_entry->depth : 0;
    slot.sequence = next_sequence++;
    slot.kind = kind;
    const ReactiveKey key = nodes.insert(std::move(slot));
    // A reused slot already has a head; only a new slot grows the array. Growing may move it, so
    // the view's pointer has to follow. The readable count is left alone, as it marks the runtime
    // as taken.
    if (heads.size() < nodes.slot_count()) {
        heads.resize(nodes.slot_count());
        detail::t_read_view.heads = heads.data();
        detail::t_read_view.head_count = static_cast<std::uint32_t>(heads.size());
    }
    // Readable inline once it holds a value.
    heads[key.index] = detail::NodeHead{};
    if (owner_entry) owner_entry->nodes.push_back(key);
    // The arena may have moved its nodes.
    publish_observer();
    return key;
}

// The key must be live, since the head is cleared by index alone. The body of a running node moves
// to retired_bodies: its run still executes it through a plain pointer, and ending that run
// releases it.
void ReactiveRuntime::remove_node(ReactiveKey key) {
    if (NodeSlot* node = nodes.get(key); node && node->running && (node->effect || node->compute))
        retired_bodies.push_back({key, std::move(node->effect), std::move(node->compute)});
    nodes.remove(key);
    heads[key.index] = detail::NodeHead{};
    publish_observer();
}

// Does nothing when no body was retired for the key. The order of the list does not matter, so the
// last entry fills the hole.
void ReactiveRuntime::release_retired_body(ReactiveKey key) noexcept {
    const auto retired = std::ranges::find(retired_bodies, key, &RetiredBody::node);
    if (retired == retired_bodies.end()) return;
    *retired = std::move(retired_bodies.back());
    retired_bodies.pop_back();
}

// Drops work under way but keeps owners, nodes and hooks. Turn-end callbacks are discarded without
// running. Pending effects are unmarked before their list is cleared, because unmarking needs
// their keys.
void ReactiveRuntime::clear_transient_state() noexcept {
    draining = false;
    flush_scheduled = false;
    batch_depth = 0;
    take_turn_end_callbacks();
    observers.clear();
    publish_observer();
    drop_round_effects();
    release_dropped_effects(pending);
    pending.clear();
    current_owner = root_owner;
}

void ReactiveRuntime::defer_turn_end_work(CleanupCallback work) {
    turn_end_callbacks.push_back(std::move(work));
    has_turn_end_work = true;
}

std::vector<CleanupCallback> ReactiveRuntime::take_turn_end_callbacks() noexcept {
    // The callbacks are leaving, so only hooks count: with one installed the flag stays true, with
    // none it turns false.
    has_turn_end_work = !turn_hooks.empty();
    return std::exchange(turn_end_callbacks, {});
}

// Entries before round_next were already taken from the round. With five effects and round_next at
// 3, only entries 3 and 4 are unmarked.
void ReactiveRuntime::drop_round_effects() noexcept {
    if (round_next < round_effects.size()) release_dropped_effects(std::span(round_effects).subspan(round_next));
    round_effects.clear();
    round_next = 0;
}

void reset_transient_state() noexcept {
    if (ReactiveRuntime* runtime = runtime_if_free()) runtime->clear_transient_state();
}

void install_flush_scheduler(FlushScheduler scheduler) {
    // An empty scheduler is kept as none: a write then has nothing to call.
    auto shared = scheduler ? std::make_shared<FlushScheduler>(std::move(scheduler)) : nullptr;
    // Declared outside the block so that a replaced scheduler is destroyed after the runtime is
    // released.
    std::shared_ptr<FlushScheduler> earlier;
    {
        HeldRuntime runtime;
        earlier = std::exchange(runtime->flush_scheduler, std::move(shared));
    }
}

void add_turn_hook(TurnHook hook) {
    auto shared = std::make_shared<const TurnHook>(std::move(hook));
    HeldRuntime runtime;
    runtime->turn_hooks.push_back(std::move(shared));
    runtime->has_turn_end_work = true;
}

void ReactiveRuntime::release_dropped_effects(std::span<const ReactiveKey> dropped) noexcept {
    // Left queued or dirty, a dropped effect would never be queued again:
    // propagation stops at nodes already marked.
    for (ReactiveKey key : dropped) {
        if (NodeSlot* node = nodes.get(key)) {
            node->queued = false;
            node->state = NodeState::Clean;
        }
    }
}

// Call with the runtime free. The used callbacks stay in the vector, so a caller that reuses it
// must clear it first.
void run_cleanups(std::vector<CleanupCallback>& cleanups) {
    for (CleanupCallback& cleanup : cleanups) std::move(cleanup)();
}

namespace detail {

void install_task_spawner(std::type_index type, std::shared_ptr<void> spawner) {
    // Declared before the held runtime and so destroyed after it: the replaced spawner goes once
    // the runtime is free.
    std::shared_ptr<void> earlier;
    HeldRuntime runtime;
    earlier = std::exchange(runtime->task_spawner, std::move(spawner));
    runtime->task_spawner_type = type;
}

std::shared_ptr<void> task_spawner(std::type_index type) {
    HeldRuntime runtime;
    // The pointer is untyped, so it is handed out only for the type it was installed under.
    if (runtime->task_spawner_type != type) return nullptr;
    return runtime->task_spawner;
}

} // namespace detail
} // namespace kuv
