// One-shot timers on the process-wide "kuv-timers" thread, started by the
// first registration. Due callbacks run one at a time on that thread, in
// deadline order (ties in registration order), never under the timer lock, so
// a callback may register or cancel timers itself.
//
//   auto id = kuv::timers::register_timer(std::chrono::seconds(30), [] { ... });
//   kuv::timers::cancel(id);
//
// Work that must not keep its target alive (an exchange's deadline) captures
// a weak reference and checks it when it fires.
//
// A callback that throws is contained and logged and the thread goes on:
// letting it end the thread would lose every later timer of the process. The
// thread is detached, has the workers' 2 MiB stack and is never joined.
#pragma once

#include <kuv/base/once_fn.hpp>

#include <chrono>
#include <cstdint>

namespace kuv::timers {

using TimerId = std::uint64_t;

// Runs `callback` once on the timer thread after `delay` (negative counts as
// zero; a deadline past the clock's range saturates). Ids start at 1 and are
// never reused.
TimerId register_timer(std::chrono::nanoseconds delay, OnceFn<void()> callback);

// Drops the callback of a pending timer unrun; an id that fired, was
// cancelled or never existed is ignored.
void cancel(TimerId id);

}  // namespace kuv::timers
