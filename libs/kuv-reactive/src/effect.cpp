// Effect creation and one run of an effect.
#include "effect_private.hpp"

namespace kuv {

void end_effect_run(ReactiveRuntime& runtime, ReactiveKey key, EffectRun& run, bool completed) noexcept {
    NodeSlot* node = runtime.end_run(key);
    runtime.current_owner = run.saved_owner;
    if (!node) {
        runtime.release_retired_body(key);
        return;
    }
    if (completed) node->ran_at = runtime.stamp();
}

void run_effect_body(ReactiveKey key, const detail::EffectRunner* body, EffectRun& run) {
    Cleanup unwind = [&] {
        if (ReactiveRuntime* runtime = runtime_if_free()) end_effect_run(*runtime, key, run, false);
    };
    body->run();
    std::move(unwind).cancel();
}

void finish_effect_run(ReactiveKey key, EffectRun& run) {
    run_effect_body(key, run.body, run);
    HeldRuntime runtime;
    end_effect_run(*runtime, key, run, true);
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
