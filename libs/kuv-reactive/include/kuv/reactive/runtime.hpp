// The calling thread's reactive runtime and the hooks that start-up fills.
//
// Each thread that uses reactive state gets one runtime on its first reactive
// operation; it is torn down when the thread exits, releasing every value,
// closure and context value it still holds (cleanups are dropped unrun).
// The runtime is taken exclusively for each bookkeeping step and released
// before user code runs; using it while it is taken (for instance from a
// Signal::update closure or a memo's equality) throws kuv::Panic, and so does
// any use after the thread's teardown.
//
// Start-up installs reset_transient_state as the recovery hook
// (kuv::set_recovery_hook), so a contained panic never leaves a drain half
// done. The task-spawner slot is typed by the spawner's own type: the runtime
// only keeps it for the library that installs it and reads it back.
//
// Values, memo functions, effect bodies and context values are released while
// the runtime is taken. A destructor that used a reactive operation would throw
// out of a destructor, which ends the process; such values must not reach back
// into the runtime.
#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace kuv {

// Called by a notifying write outside batches and drains when a drain is due;
// start-up installs one that queues drain_effects on the main loop.
using FlushScheduler = std::function<void()>;

// Creates the calling thread's runtime if it has none yet (the root owner
// with it). Every reactive operation calls it implicitly.
void lazy_init_runtime();

// Replaces the flush scheduler; the earlier one is released.
void install_flush_scheduler(FlushScheduler scheduler);

// After a contained panic: clears the draining and flush-scheduled flags and
// the batch depth, drops the turn-end callbacks unrun, empties the observer
// stack and the pending list and makes the root owner current. The dropped
// effects are made schedulable again, so the next write to one of their
// sources re-runs them. Nodes and owners stay. Does nothing on a thread
// without a live runtime.
void reset_transient_state() noexcept;

namespace detail {
void install_task_spawner(std::type_index type, std::shared_ptr<void> spawner);
std::shared_ptr<void> task_spawner(std::type_index type);
} // namespace detail

// The task spawner slot: start-up stores the core's spawner here (an earlier
// one is released); the runtime only keeps it. The type is the core's own.
template <class Spawner>
void install_task_spawner(std::shared_ptr<Spawner> spawner) {
    detail::install_task_spawner(typeid(Spawner), std::move(spawner));
}

// The installed spawner, or null when none or one of another type is installed.
template <class Spawner>
std::shared_ptr<Spawner> task_spawner() {
    return std::static_pointer_cast<Spawner>(detail::task_spawner(typeid(Spawner)));
}

} // namespace kuv
