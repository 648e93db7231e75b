// Shared between effect creation and the drain.
#pragma once

#include "runtime_private.hpp"


namespace kuv {

// One run of an effect: its body, which stays in its node (a body that
// disposes its own effect is kept alive until it returns: see
// `ReactiveRuntime::retired_bodies`), and the owner to restore afterwards.
// Set by begin_effect_run, read only for a run it began.
struct EffectRun {
    const detail::EffectRunner* body;
    ReactiveKey saved_owner;
};

// With the runtime held: when the effect's owner is live, makes the owner
// current and the effect the observer and answers true; otherwise stamps the
// effect as run and answers false. The effect must have a body and not run.
// Inline: the drain starts every run through it.
[[gnu::always_inline]] inline bool begin_effect_run(ReactiveRuntime& runtime, ReactiveKey key, NodeSlot& effect,
                                                    EffectRun& run) {
    if (!runtime.owners.contains(effect.owner)) [[unlikely]] {
        // The body never runs under a gone owner; the effect counts as run now.
        effect.ran_at = runtime.stamp();
        return false;
    }
    run.body = effect.effect.get();
    run.saved_owner = std::exchange(runtime.current_owner, effect.owner);
    runtime.push_observer(key, effect);
    return true;
}

// Runs `body`, that of a begun run (`run.body`), with the runtime free. A
// throw ends the run unstamped on its way out; otherwise the caller ends it.
void run_effect_body(ReactiveKey key, const detail::EffectRunner* body, EffectRun& run);

// With the runtime held, ends a begun run: the observer popped, the owner
// restored, the body released when the node is gone and otherwise, when
// `completed`, the run stamped. A run that a drain asked for while this one
// ran is queued now; answers whether the flush scheduler is to be called for
// it once the runtime is released.
[[nodiscard]] bool end_effect_run(ReactiveRuntime& runtime, ReactiveKey key, EffectRun& run, bool completed) noexcept;

// Runs the body of a begun run, then ends it.
void finish_effect_run(ReactiveKey key, EffectRun& run);

// Whether the effect can start a run: it has a body and does not run now.
inline bool can_run(const NodeSlot& effect) { return effect.effect && !effect.running; }

// One run of an effect in the drain: runs its cleanups, then its body under
// its owner; skipped when gone, bodiless or running already.
void run_effect(ReactiveKey effect);

} // namespace kuv
