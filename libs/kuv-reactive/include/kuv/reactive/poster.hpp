// The process-wide posting layer: the one way for any thread to get a closure
// run on the main loop, at once (main poster) or after a delay (delayed
// poster). The toolkit backend installs both at start-up; the first
// installation of each wins for the life of the process. Posting before
// installation is a programming error (kuv::Panic); callers that may run
// before start-up ask main_poster_installed() first.
//
//   kuv::post_to_main([result = std::move(result)]() mutable { show(std::move(result)); });
#pragma once

#include <kuv/base/once_fn.hpp>

#include <cstdint>
#include <functional>

namespace kuv {

// Queues the closure to run once on the main thread, later, never inside the
// call. Called from any thread.
using MainPoster = std::function<void(OnceFn<void()>)>;
// The same after a delay in milliseconds.
using DelayedPoster = std::function<void(std::uint32_t delay_ms, OnceFn<void()>)>;

// Fill the slot when it is empty; a later poster is dropped silently.
void install_main_poster(MainPoster poster);
void install_delayed_poster(DelayedPoster poster);

bool main_poster_installed();
bool delayed_poster_installed();

// Hands the closure to the main poster ("MainPoster::post"); panics with
// "kuv-reactive: no main poster installed (backend not started)" before installation.
void post_to_main(OnceFn<void()> work);
// Hands the closure and delay to the delayed poster; panics with
// "kuv-reactive: no delayed poster installed (backend not started)" before installation.
void post_after(std::uint32_t delay_ms, OnceFn<void()> work);

} // namespace kuv
