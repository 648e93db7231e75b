// Effect creation and one run of an effect.
#include "effect_private.hpp"
#include "observed_run.hpp"

namespace kuv {

Effect create_effect(EffectBody body, std::uint8_t priority, CreationSite site) {
    auto shared = std::make_shared<const EffectBody>(std::move(body));
    ReactiveKey key;
    ReactiveKey owner;
    {
        HeldRuntime runtime;
        key = runtime->create_node(NodeKind::Effect, runtime->current_owner, site);
        NodeSlot& node = runtime->nodes.at(key);
        node.effect = shared;
        node.priority = priority;
        owner = node.owner;
    }
    run_observed(key, owner, *shared);
    HeldRuntime runtime;
    const std::uint64_t ran = runtime->stamp();
    if (NodeSlot* node = runtime->nodes.get(key)) node->ran_at = ran;
    return Effect(key);
}

void run_effect(ReactiveKey key) {
    std::shared_ptr<const EffectBody> body;
    std::vector<CleanupCallback> cleanups;
    ReactiveKey owner;
    {
        HeldRuntime runtime;
        NodeSlot* node = runtime->nodes.get(key);
        if (!node || !node->effect) return;
        body = node->effect;
        cleanups = runtime->clear_sources(key);
        node->state = NodeState::Clean;
        owner = node->owner;
    }
    run_cleanups(cleanups);
    run_observed(key, owner, *body);
    HeldRuntime runtime;
    const std::uint64_t ran = runtime->stamp();
    if (NodeSlot* node = runtime->nodes.get(key)) node->ran_at = ran;
}

} // namespace kuv
