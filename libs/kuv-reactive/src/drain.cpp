// The effect drain: rounds of ordered effect passes, then turn-end callbacks
// and turn hooks, with a per-round re-run cap and a round limit.
#include "effect_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/reactive/memo.hpp>

#include <algorithm>
#include <optional>
#include <span>

namespace kuv {
namespace {

constexpr std::string_view log_target = "kuv_reactive";

enum class Take { Skip, Started, Run, Check };

struct Taken {
    Take action = Take::Skip;
    std::uint64_t ran_at = 0;
    EffectRun run;
};

// Takes the effect off the queue and decides what to do with it; an effect
// that is to run and has no cleanups starts its run in the same step.
Taken take_effect(ReactiveKey key, std::uint64_t round) {
    Taken taken;
    std::optional<CreationSite> capped;
    {
        HeldRuntime runtime;
        NodeSlot* node = runtime->nodes.get(key);
        if (!node) return taken;
        if (node->counted_round != round) {
            node->counted_round = round;
            node->round_takes = 0;
        }
        ++node->round_takes;
        node->queued = false;
        if (node->round_takes > rerun_cap) {
            node->state = NodeState::Clean;
            if (node->round_takes == rerun_cap + 1) capped = node->site;
        } else if (node->state == NodeState::Dirty) {
            taken.action = Take::Run;
            if (node->cleanups.empty() && node->effect) {
                node->state = NodeState::Clean;
                taken.action = begin_effect_run(*runtime, key, *node, taken.run) ? Take::Started : Take::Skip;
            }
        } else if (node->state == NodeState::Check) {
            taken.action = Take::Check;
            taken.ran_at = node->ran_at;
        }
    }
    if (capped)
        log::warn(log_target,
                  "kuv-reactive: effect created at {} exceeded the re-run cap; skipping it for the rest of this "
                  "drain (the next source write re-arms it)",
                  capped->display());
    return taken;
}

// A checked effect runs only when a source changed after its last run.
void process(ReactiveKey key, std::uint64_t round) {
    Taken taken = take_effect(key, round);
    if (taken.action == Take::Started) {
        finish_effect_run(key, taken.run);
    } else if (taken.action == Take::Run ||
               (taken.action == Take::Check && detail::source_changed_since(key, taken.ran_at))) {
        run_effect(key);
    } else if (taken.action == Take::Check) {
        HeldRuntime runtime;
        if (NodeSlot* node = runtime->nodes.get(key)) node->state = NodeState::Clean;
    }
}

void run_effect_phase(std::uint64_t round) {
    std::vector<ReactiveKey> taken;
    Cleanup keep_capacity = [&taken] {
        taken.clear();
        if (ReactiveRuntime* runtime = runtime_if_free()) runtime->spare_taken = std::move(taken);
    };
    {
        HeldRuntime runtime;
        taken = std::exchange(runtime->spare_taken, {});
        runtime->take_pending(taken);
    }
    for (;; HeldRuntime()->take_pending(taken)) {
        if (taken.empty()) return;
        std::size_t next = 0;
        Cleanup unwind = [&taken, &next] {
            ReactiveRuntime* runtime = runtime_if_free();
            if (runtime && next < taken.size()) runtime->release_dropped_effects(std::span(taken).subspan(next));
        };
        while (next < taken.size()) process(taken[next++], round);
    }
}

// Ends a round: clears the flags and runs the turn-end callbacks, then the hooks.
void run_turn_end_work() {
    std::vector<CleanupCallback> callbacks;
    std::vector<std::shared_ptr<const TurnHook>> hooks;
    {
        HeldRuntime runtime;
        runtime->draining = false;
        runtime->flush_scheduled = false;
        callbacks = std::exchange(runtime->turn_end_callbacks, {});
        hooks = runtime->turn_hooks;
    }
    run_cleanups(callbacks);
    for (auto& hook : hooks) {
        (*hook)();
        hook.reset();
    }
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
        run_turn_end_work();
        {
            HeldRuntime runtime;
            if (runtime->pending.empty()) return;
            if (round_number < round_limit) {
                runtime->draining = true;
                round = ++runtime->round_serial;
                continue;
            }
        }
        log::warn(log_target,
                  "kuv-reactive: turn-end callbacks still scheduling work after {} rounds; deferring the rest to "
                  "the next turn",
                  round_limit);
        return;
    }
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
