// The effect drain: rounds of ordered effect passes, then turn-end callbacks
// and turn hooks, with a per-round re-run cap and a round limit.
#include "effect_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/reactive/memo.hpp>

#include <span>

namespace kuv {
namespace {

constexpr std::string_view log_target = "kuv_reactive";

enum class Take { Done, Started, Run, Check, Capped };

struct Taken {
    Take action = Take::Done;
    ReactiveKey key;
    std::uint64_t ran_at = 0;
    EffectRun run;
};

// The effects of one round, taken from the queue in drain order; the queue is
// taken again when they are done, for effects queued meanwhile.
struct RoundQueue {
    std::vector<ReactiveKey> taken;
    std::size_t next = 0;
    std::uint64_t round = 0;
};

// With the runtime held: takes the effect off the queue and decides what to
// do with it; an effect that is to run and has no cleanups starts its run in
// the same step. Done for an effect with nothing to do.
void take_effect(ReactiveRuntime& runtime, ReactiveKey key, std::uint64_t round, Taken& taken) {
    taken.action = Take::Done;
    taken.key = key;
    NodeSlot* node = runtime.nodes.get(key);
    if (!node) return;
    if (node->counted_round != round) {
        node->counted_round = round;
        node->round_takes = 0;
    }
    ++node->round_takes;
    node->queued = false;
    if (node->round_takes > rerun_cap) {
        node->state = NodeState::Clean;
        if (node->round_takes == rerun_cap + 1) taken.action = Take::Capped;
    } else if (node->state == NodeState::Dirty) {
        taken.action = Take::Run;
        if (node->cleanups.empty() && node->effect) {
            node->state = NodeState::Clean;
            taken.action = begin_effect_run(runtime, key, *node, taken.run) ? Take::Started : Take::Done;
        }
    } else if (node->state == NodeState::Check) {
        taken.action = Take::Check;
        taken.ran_at = node->ran_at;
    }
}

// With the runtime held: takes the next effect of the round with something
// to do; Done when the queue is empty.
void take_next(ReactiveRuntime& runtime, RoundQueue& queue, Taken& taken) {
    for (;;) {
        if (queue.next == queue.taken.size()) {
            if (runtime.pending.empty()) {
                taken.action = Take::Done;
                return;
            }
            runtime.take_pending(queue.taken);
            queue.next = 0;
        }
        take_effect(runtime, queue.taken[queue.next++], queue.round, taken);
        if (taken.action != Take::Done) return;
    }
}

// Does what the taken effect needs with the runtime free (a checked effect
// runs only when a source changed after its last run) and takes the next.
void process(Taken& taken, RoundQueue& queue) {
    const ReactiveKey key = taken.key;
    switch (taken.action) {
    case Take::Started: {
        run_effect_body(key, taken.run);
        // The run ends and the next effect is taken in one step.
        HeldRuntime runtime;
        end_effect_run(*runtime, key, taken.run, true);
        take_next(*runtime, queue, taken);
        return;
    }
    case Take::Capped: {
        CreationSite site{"", 0, 0};
        {
            HeldRuntime runtime;
            if (const NodeSlot* node = runtime->nodes.get(key)) site = node->site;
        }
        log::warn(log_target,
                  "kuv-reactive: effect created at {} exceeded the re-run cap; skipping it for the rest of this "
                  "drain (the next source write re-arms it)",
                  site.display());
        break;
    }
    case Take::Check:
        if (detail::source_changed_since(key, taken.ran_at)) {
            run_effect(key);
        } else {
            HeldRuntime runtime;
            if (NodeSlot* node = runtime->nodes.get(key)) node->state = NodeState::Clean;
        }
        break;
    case Take::Run:
        run_effect(key);
        break;
    case Take::Done:
        break;
    }
    HeldRuntime runtime;
    take_next(*runtime, queue, taken);
}

void run_effect_phase(std::uint64_t round) {
    RoundQueue queue{.taken = {}, .next = 0, .round = round};
    Cleanup unwind = [&queue] {
        ReactiveRuntime* runtime = runtime_if_free();
        if (!runtime) return;
        // After a throw, the effects not taken yet are dropped.
        if (queue.next < queue.taken.size())
            runtime->release_dropped_effects(std::span(queue.taken).subspan(queue.next));
        // The list is kept between drains for its capacity.
        queue.taken.clear();
        runtime->spare_taken = std::move(queue.taken);
    };
    Taken taken;
    {
        HeldRuntime runtime;
        queue.taken = std::exchange(runtime->spare_taken, {});
        queue.next = queue.taken.size();
        take_next(*runtime, queue, taken);
    }
    while (taken.action != Take::Done) process(taken, queue);
}

// Ends a round: clears the flags and runs the turn-end callbacks, then the
// hooks there were when the round ended. Answers whether effects are pending.
bool end_round() {
    std::vector<CleanupCallback> callbacks;
    std::size_t hook_count;
    {
        HeldRuntime runtime;
        runtime->draining = false;
        runtime->flush_scheduled = false;
        hook_count = runtime->turn_hooks.size();
        if (runtime->turn_end_callbacks.empty() && hook_count == 0) return !runtime->pending.empty();
        callbacks = std::exchange(runtime->turn_end_callbacks, {});
    }
    run_cleanups(callbacks);
    // Hooks are only ever added: the first `hook_count` stay where they are.
    for (std::size_t index = 0; index < hook_count; ++index) {
        const std::shared_ptr<const TurnHook> hook = HeldRuntime()->turn_hooks[index];
        (*hook)();
    }
    HeldRuntime runtime;
    return !runtime->pending.empty();
}

} // namespace

void drain_effects() {
    std::uint64_t round;
    {
        HeldRuntime runtime;
        if (runtime->draining) return;
        runtime->draining = true;
        round = ++runtime->round_serial;
    }
    for (std::uint32_t round_number = 1;; ++round_number) {
        run_effect_phase(round);
        if (!end_round()) return;
        if (round_number == round_limit) break;
        HeldRuntime runtime;
        runtime->draining = true;
        round = ++runtime->round_serial;
    }
    log::warn(log_target,
              "kuv-reactive: turn-end callbacks still scheduling work after {} rounds; deferring the rest to the "
              "next turn",
              round_limit);
}

void drain_effects_unbatched() {
    std::uint32_t saved;
    {
        HeldRuntime runtime;
        saved = std::exchange(runtime->batch_depth, 0);
    }
    Cleanup restore = [saved] {
        if (ReactiveRuntime* runtime = runtime_if_free()) runtime->batch_depth = saved;
    };
    drain_effects();
}

bool turn_is_running() {
    HeldRuntime runtime;
    return runtime->draining || runtime->batch_depth > 0;
}

bool defer_to_turn_end(OnceFn<void()> work) {
    {
        HeldRuntime runtime;
        if (runtime->draining || runtime->batch_depth > 0) {
            runtime->turn_end_callbacks.push_back(std::move(work));
            return true;
        }
    }
    std::move(work)();
    return false;
}

} // namespace kuv
