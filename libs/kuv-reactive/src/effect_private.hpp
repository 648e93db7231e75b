// Shared between effect creation and the drain.
#pragma once

#include "runtime_private.hpp"

#include <memory>

namespace kuv {

// One run of an effect: its body, moved out of the node for the run so that
// the run needs no reference count and a body that disposes its own effect
// stays alive until it returns, and the owner to restore afterwards.
struct EffectRun {
    std::shared_ptr<const EffectBody> body;
    ReactiveKey saved_owner;
};

// With the runtime held: when the effect's owner is live, makes the owner
// current and the effect the observer, moves the body out into `run` and
// answers true; otherwise stamps the effect as run and answers false.
bool begin_effect_run(ReactiveRuntime& runtime, ReactiveKey key, NodeSlot& effect, EffectRun& run);

// Runs the body of a begun run with the runtime free. A throw ends the run
// unstamped on its way out; otherwise the caller ends it.
void run_effect_body(ReactiveKey key, EffectRun& run);

// With the runtime held, ends a begun run: the observer popped, the owner
// restored, the body back in its node (or released when the node is gone)
// and, when `completed`, the run stamped.
void end_effect_run(ReactiveRuntime& runtime, ReactiveKey key, EffectRun& run, bool completed) noexcept;

// Runs the body of a begun run, then ends it.
void finish_effect_run(ReactiveKey key, EffectRun& run);

// One run of an effect in the drain: runs its cleanups, then its body under
// its owner; skipped when gone or bodiless.
void run_effect(ReactiveKey effect);

} // namespace kuv
