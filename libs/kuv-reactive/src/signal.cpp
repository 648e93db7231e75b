// Signal nodes: creation, tracked cell lookup, the write step and batches.
#include "runtime_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/reactive/signal.hpp>

#include <fmt/format.h>

namespace kuv::detail {

void panic_disposed_read(const CreationSite& site) {
    throw Panic(fmt::format(
        "kuv-reactive: read of disposed Signal created at {} (use try_with in closures that can outlive their scope)",
        site.display()));
}

void panic_cell_being_written() { throw Panic("kuv-reactive: read of a Signal while it is being written"); }

ReactiveKey create_signal_node(const Owner* owner, CellRef cell, const CreationSite& site) {
    HeldRuntime runtime;
    const ReactiveKey key =
        runtime->create_node(NodeKind::Signal, owner ? owner->key() : runtime->current_owner, site);
    runtime->head(key).replace_cell(key, std::move(cell));
    return key;
}

namespace {

// With the runtime held, after a change of the node's value that notifies:
// stamps the node, marks its readers and answers whether the flush
// scheduler is to be called.
[[gnu::always_inline]] inline bool notify_changed(ReactiveRuntime& runtime, NodeSlot& node) {
    node.changed_at = runtime.stamp();
    runtime.mark_dirty(node, NodeState::Dirty);
    return runtime.flush_due();
}

} // namespace

CellRef tracked_value_cell(ReactiveKey key) {
    HeldRuntime runtime;
    if (!runtime->nodes.contains(key)) return {};
    const CellRef& cell = runtime->head(key).cell;
    if (!cell) return {};
    runtime->track(key);
    return cell;
}

ValueCell* track_read(ReactiveKey key, ValueCell* cell) {
    HeldRuntime runtime;
    runtime->track(key);
    return cell;
}

bool write_value(ReactiveKey key, const std::type_info& type, ChangeRef change) {
    HeldRuntime runtime;
    NodeSlot* node = runtime->nodes.get(key);
    // Nothing can dispose the node while the runtime is held: the cell stays.
    ValueCell* cell = node ? runtime->head(key).cell.get() : nullptr;
    if (!cell) return false;
    ValueCell& value = *cell;
    if (!value.is_free())
        throw Panic(
            "kuv-reactive: wrote to a Signal while a with()/try_with() read of it is still in flight \xE2\x80\x94 "
            "the write would be lost. Finish the read closure first (copy the value out with get()) and write after "
            "it returns.");
    bool notify = false;
    if (value.holds(type)) {
        value.begin_write();
        Cleanup end_write = [&value] { value.end_write(); };
        notify = change.apply(change.context, value);
    }
    // The change ran with the runtime held: the node is still where it was.
    return notify && notify_changed(*runtime, *node);
}

bool notify_written(ReactiveKey key) {
    HeldRuntime runtime{HeldRuntime::Adopt{}};
    // The inline write found the node live by its head, and with the runtime
    // taken since then nothing could remove it. Its version is checked all
    // the same: the load brings the slot's line in early. Without it, a batch
    // of writes to many signals waits on the stores of their stamps.
    NodeSlot* node = runtime->nodes.get_once_live(key);
    return node && notify_changed(*runtime, *node);
}

void request_flush() {
    std::shared_ptr<FlushScheduler> scheduler;
    {
        HeldRuntime runtime;
        scheduler = runtime->flush_scheduler;
    }
    if (scheduler) (*scheduler)();
}

void enter_batch() {
    HeldRuntime runtime;
    ++runtime->batch_depth;
}

void leave_batch() {
    bool drain = false;
    {
        HeldRuntime runtime;
        if (runtime->batch_depth > 0) --runtime->batch_depth;
        drain = runtime->batch_depth == 0 && !runtime->draining &&
                (!runtime->pending.empty() || !runtime->turn_end_callbacks.empty());
    }
    if (drain) drain_effects();
}

void leave_batch_unwinding() noexcept {
    ReactiveRuntime* runtime = runtime_if_free();
    if (runtime && runtime->batch_depth > 0) --runtime->batch_depth;
}

} // namespace kuv::detail
