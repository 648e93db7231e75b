// Effect creation and one run of an effect.
#include "effect_private.hpp"

#include <kuv/reactive/signal.hpp>

namespace kuv {
namespace {

// A drain that met the effect running left it marked, off the queue: the run
// it asked for follows this one, never inside it. After a run that threw it
// is released instead, so the next write to one of its sources runs it.
[[gnu::cold, gnu::noinline]] bool keep_requested_run(ReactiveRuntime& runtime, ReactiveKey key, NodeSlot& effect,
                                                     bool completed) noexcept {
    if (!completed) {
        effect.state = NodeState::Clean;
        return false;
    }
    runtime.queue_effect(key, effect);
    return runtime.flush_due();
}

} // namespace

bool end_effect_run(ReactiveRuntime& runtime, ReactiveKey key, EffectRun& run, bool completed) noexcept {
    NodeSlot* node = runtime.end_run(key);
    runtime.current_owner = run.saved_owner;
    if (!node) {
        runtime.release_retired_body(key);
        return false;
    }
    if (completed) node->ran_at = runtime.stamp();
    // Only a drain that took the effect while it ran leaves it so.
    if (node->state != NodeState::Clean && !node->queued) [[unlikely]]
        return keep_requested_run(runtime, key, *node, completed);
    return false;
}

void run_effect_body(ReactiveKey key, const detail::EffectRunner* body, EffectRun& run) {
    Cleanup unwind = [&] {
        // Nothing is queued after a throw: no flush is due.
        if (ReactiveRuntime* runtime = runtime_if_free()) (void)end_effect_run(*runtime, key, run, false);
    };
    body->run();
    std::move(unwind).cancel();
}

void finish_effect_run(ReactiveKey key, EffectRun& run) {
    run_effect_body(key, run.body, run);
    bool flush;
    {
        HeldRuntime runtime;
        flush = end_effect_run(*runtime, key, run, true);
    }
    if (flush) [[unlikely]]
        detail::request_flush();
}

Effect detail::create_effect_node(std::unique_ptr<const EffectRunner> body, std::uint8_t priority,
                                  const CreationSite& site) {
    ReactiveKey key;
    EffectRun run;
    bool begun;
    {
        HeldRuntime runtime;
        key = runtime->create_node(NodeKind::Effect, runtime->current_owner, site);
        NodeSlot& node = runtime->nodes.at(key);
        node.effect = std::move(body);
        node.priority = priority;
        begun = begin_effect_run(*runtime, key, node, run);
    }
    if (begun) finish_effect_run(key, run);
    return Effect(key);
}

void run_effect(ReactiveKey key) {
    std::vector<CleanupCallback> cleanups;
    {
        HeldRuntime runtime;
        NodeSlot* node = runtime->nodes.get(key);
        if (!node || !can_run(*node)) return;
        node->state = NodeState::Clean;
        cleanups = std::exchange(node->cleanups, {});
    }
    run_cleanups(cleanups);
    EffectRun run;
    {
        HeldRuntime runtime;
        NodeSlot* node = runtime->nodes.get(key);
        if (!node || !can_run(*node) || !begin_effect_run(*runtime, key, *node, run)) return;
    }
    finish_effect_run(key, run);
}

} // namespace kuv
