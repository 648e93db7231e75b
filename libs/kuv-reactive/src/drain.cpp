// The effect drain: rounds of ordered effect passes, then turn-end callbacks
// and turn hooks, with a per-round re-run cap and a round limit.
#include "effect_private.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/reactive/memo.hpp>
#include <kuv/reactive/signal.hpp>

#include <span>

namespace kuv {
namespace {

constexpr std::string_view log_target = "kuv_reactive";

// What the drain does next: run or check a taken effect, warn about one
// that reached the re-run cap, end the round, or stop (the round ended with
// nothing left to do).
enum class Take { Started, Run, Check, Capped, EndRound, Stop };

// Filled by each take as its action needs: a drain sets up no more of it
// than its first take writes.
struct Taken {
    // Set by every take before it is read.
    Take action;
    ReactiveKey key;
    // For Check: the effect's last run.
    std::uint64_t ran_at;
    // For Started: the run begun.
    EffectRun run;
};

// With the runtime held: takes the effect off the queue and decides what to
// do with it; an effect that is to run and has no cleanups starts its run in
// the same step. False for an effect with nothing to do.
[[gnu::always_inline]] inline bool take_effect(ReactiveRuntime& runtime, ReactiveKey key, Taken& taken) {
    NodeSlot* node = runtime.nodes.get_once_live(key);
    if (!node) return false;
    const std::uint64_t round = runtime.round_serial;
    if (node->counted_round != round) {
        node->counted_round = round;
        node->round_takes = 0;
    }
    ++node->round_takes;
    node->queued = false;
    taken.key = key;
    if (node->round_takes > rerun_cap) {
        node->state = NodeState::Clean;
        taken.action = Take::Capped;
        return node->round_takes == rerun_cap + 1;
    }
    if (node->state == NodeState::Dirty) {
        if (!node->cleanups.empty() || !can_run(*node)) {
            // One that runs now, outside this drain (which it called), is
            // left marked: its run's end queues it again.
            if (node->running) return false;
            taken.action = Take::Run;
            return true;
        }
        node->state = NodeState::Clean;
        taken.action = Take::Started;
        return begin_effect_run(runtime, key, *node, taken.run);
    }
    if (node->state == NodeState::Check) {
        // Left marked, as above.
        if (node->running) return false;
        taken.action = Take::Check;
        taken.ran_at = node->ran_at;
        return true;
    }
    return false;
}

// With the runtime held: ends taking when the round has nothing left and its
// list is empty. The round ends here if it has no turn-end work (Stop:
// nothing is pending then); otherwise EndRound.
void end_taking(ReactiveRuntime& runtime, Taken& taken) {
    if (!runtime.has_turn_end_work) {
        runtime.draining = false;
        runtime.flush_scheduled = false;
        taken.action = Take::Stop;
    } else {
        taken.action = Take::EndRound;
    }
}

// With the runtime held: takes the next effect of the round with something
// to do, refilling the round from the queue when it runs out. A lone queued
// effect is taken straight from the queue, with no round list to fill.
[[gnu::noinline]] void take_queued(ReactiveRuntime& runtime, Taken& taken) {
    for (;;) {
        if (runtime.round_next == runtime.round_effects.size()) {
            if (runtime.pending.empty()) break;
            if (runtime.pending.size() == 1) {
                if (take_effect(runtime, runtime.take_lone_pending(), taken)) return;
                continue;
            }
            runtime.take_pending(runtime.round_effects);
            runtime.round_next = 0;
        }
        if (take_effect(runtime, runtime.round_effects[runtime.round_next++], taken)) return;
    }
    runtime.round_effects.clear();
    runtime.round_next = 0;
    end_taking(runtime, taken);
}

// With the runtime held: takes the next effect of the round with something
// to do. The end of a drain that took a lone effect, with no round list and
// nothing queued, is decided here without the call; a round list, used up
// or not, is left to the call.
[[gnu::always_inline]] inline void take_next(ReactiveRuntime& runtime, Taken& taken) {
    // An empty round list has its next index at 0 already.
    if (runtime.round_effects.empty() && runtime.pending.empty()) {
        end_taking(runtime, taken);
        return;
    }
    take_queued(runtime, taken);
}

// With the runtime held: starts a round and takes its first effect. The
// drain after a write usually finds one effect queued: it is taken here,
// and the body of the run it starts is answered (null otherwise).
[[gnu::always_inline]] inline const detail::EffectRunner* begin_round(ReactiveRuntime& runtime, Taken& taken) {
    runtime.draining = true;
    runtime.flush_scheduled = true;
    ++runtime.round_serial;
    // A round starts with an empty round list.
    if (runtime.pending.size() == 1 && take_effect(runtime, runtime.take_lone_pending(), taken))
        return taken.action == Take::Started ? taken.run.body : nullptr;
    take_next(runtime, taken);
    return nullptr;
}

// Kept out of the drain, whose every run would otherwise pay for its size.
[[gnu::cold, gnu::noinline]] void warn_capped(ReactiveKey key) {
    CreationSite site{"", 0, 0};
    {
        HeldRuntime runtime;
        if (const NodeSlot* node = runtime->nodes.get(key)) site = node->site;
    }
    log::warn(log_target,
              "kuv-reactive: effect created at {} exceeded the re-run cap; skipping it for the rest of this "
              "drain (the next source write re-arms it)",
              site.display());
}

// Runs the body of a started run with the runtime free; the run ends and
// the next effect is taken in one step.
[[gnu::always_inline]] inline void run_started(Taken& taken, const detail::EffectRunner* body) {
    run_effect_body(taken.key, body, taken.run);
    // The key read again from the record: kept across the body, it would
    // hold registers the drain saves on every call.
    HeldRuntime runtime;
    // A run queued again at its end is taken by this drain: no flush is due.
    (void)end_effect_run(*runtime, taken.key, taken.run, true);
    take_next(*runtime, taken);
}

// Does what the taken effect needs with the runtime free (a checked effect
// runs only when a source changed after its last run) and takes the next.
void process(Taken& taken) {
    const ReactiveKey key = taken.key;
    // The usual action, tested first.
    if (taken.action == Take::Started) [[likely]] {
        run_started(taken, taken.run.body);
        return;
    }
    switch (taken.action) {
    case Take::Capped:
        warn_capped(key);
        break;
    case Take::Check:
        if (detail::source_changed_since(key, taken.ran_at, detail::SourceCheck::UntilChanged)) {
            run_effect(key);
        } else {
            HeldRuntime runtime;
            if (NodeSlot* node = runtime->nodes.get(key)) node->state = NodeState::Clean;
        }
        break;
    case Take::Run:
        run_effect(key);
        break;
    case Take::Started:  // done above
    case Take::EndRound:
    case Take::Stop:
        return;
    }
    HeldRuntime runtime;
    take_next(*runtime, taken);
}

// The drains around one refused for nesting too deep end with their round;
// the outermost one clears the mark.
bool ends_runaway_nesting(ReactiveRuntime& runtime) {
    if (!runtime.runaway_nesting) return false;
    if (runtime.round_ends_running == 0) runtime.runaway_nesting = false;
    return true;
}

// Ends a round with turn-end work: clears the flags and runs the turn-end
// callbacks, then the hooks there were when the round ended. Answers whether
// the drain goes on: effects are pending and no nested drain ran away.
bool end_round() {
    std::vector<CleanupCallback> callbacks;
    std::size_t hook_count;
    {
        HeldRuntime runtime;
        runtime->draining = false;
        runtime->flush_scheduled = false;
        hook_count = runtime->turn_hooks.size();
        callbacks = runtime->take_turn_end_callbacks();
        ++runtime->round_ends_running;
    }
    {
        Cleanup leave = [] {
            if (ReactiveRuntime* runtime = runtime_if_free()) --runtime->round_ends_running;
        };
        run_cleanups(callbacks);
        // Hooks are only ever added: the first `hook_count` stay where they are.
        for (std::size_t index = 0; index < hook_count; ++index) {
            const std::shared_ptr<const TurnHook> hook = HeldRuntime()->turn_hooks[index];
            (*hook)();
        }
    }
    HeldRuntime runtime;
    if (ends_runaway_nesting(*runtime)) return false;
    return !runtime->pending.empty();
}

// Runs the drain's rounds from the first one, begun in `taken`.
[[gnu::noinline]] void run_rounds(Taken& taken) {
    for (std::uint32_t round_number = 1;; ++round_number) {
        while (taken.action < Take::EndRound) process(taken);
        if (taken.action == Take::Stop || !end_round()) return;
        if (round_number == round_limit) break;
        HeldRuntime runtime;
        // A run it starts is run from the record, as every later one.
        begin_round(*runtime, taken);
    }
    log::warn(log_target,
              "kuv-reactive: turn-end callbacks still scheduling work after {} rounds; deferring the rest to the "
              "next turn",
              round_limit);
}

// A drain begun inside the turn-end work of `drain_nesting_limit` drains:
// refused, and the drains around it end with their round. What is queued
// waits for the drain of the next turn, scheduled here unless it is already.
[[gnu::cold, gnu::noinline]] void refuse_nested_drain() {
    bool flush;
    {
        HeldRuntime runtime;
        runtime->runaway_nesting = true;
        flush = !runtime->pending.empty() && runtime->flush_due();
    }
    log::warn(log_target,
              "kuv-reactive: turn-end callbacks and turn hooks still draining {} drains deep; deferring the rest to "
              "the next turn",
              drain_nesting_limit);
    if (flush) detail::request_flush();
}

// After a throw left the drain: releases the round's effects not taken yet
// and clears the drain's flags, so the next write schedules a drain that runs.
void leave_drain_unwinding() noexcept {
    ReactiveRuntime* runtime = runtime_if_free();
    if (!runtime) return;
    runtime->drop_round_effects();
    runtime->draining = false;
    runtime->flush_scheduled = false;
    (void)ends_runaway_nesting(*runtime);
}

} // namespace

void drain_effects() {
    Taken taken;
    const detail::EffectRunner* lone_body = nullptr;
    bool nested_too_deep;
    {
        HeldRuntime runtime;
        if (runtime->draining) return;
        nested_too_deep = runtime->round_ends_running >= drain_nesting_limit;
        if (!nested_too_deep) [[likely]]
            lone_body = begin_round(*runtime, taken);
    }
    if (nested_too_deep) [[unlikely]]
        return refuse_nested_drain();
    Cleanup unwind = [] { leave_drain_unwinding(); };
    // The usual drain runs the effects it starts as it takes them, then stops
    // with no turn-end work: that much needs none of the rounds' machinery.
    // The lone effect's body is called as begin_round answered it: read back
    // from the record, it would wait on the record's store.
    if (lone_body) [[likely]]
        run_started(taken, lone_body);
    while (taken.action == Take::Started) run_started(taken, taken.run.body);
    if (taken.action != Take::Stop) run_rounds(taken);
    std::move(unwind).cancel();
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
            runtime->defer_turn_end_work(std::move(work));
            return true;
        }
    }
    std::move(work)();
    return false;
}

} // namespace kuv
