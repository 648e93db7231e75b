// Timers that fire in deadline order. Entries wait in one process-wide list;
// each fire closure, run on the thread that scheduled its timer, runs every
// due timer of that thread, earliest deadline first (ties by scheduling
// order), its own always included. There is no cancellation.
//
//   kuv::run_after(800, [] { autodrive::run(); });
//
// run_after checks that the delayed poster is installed before recording the
// timer, so its panic leaves no orphan entry in the list.
#pragma once

#include <kuv/base/once_fn.hpp>

#include <cstdint>

namespace kuv {

// Records a timer due in `delay_ms` and answers its fire closure, to be run
// after the delay on the scheduling thread (normally through post_after).
[[nodiscard]] OnceFn<void()> schedule_timer(std::uint32_t delay_ms, OnceFn<void()> work);

// schedule_timer, then post_after with the same delay and the fire closure.
void run_after(std::uint32_t delay_ms, OnceFn<void()> work);

} // namespace kuv
