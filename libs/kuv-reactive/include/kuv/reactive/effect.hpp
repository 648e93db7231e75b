// Effects and the effect drain.
//
// An effect's body runs once inside create_effect and again in the drain
// whenever something it read has changed. Writes never run effects; they
// queue them, and drain_effects runs the queue in rounds: effects ordered by
// (priority, owner depth, creation), each at most `rerun_cap` times a round,
// then the turn-end callbacks, then the turn hooks; at most `round_limit`
// rounds. A drain started by a turn-end callback or hook runs nested inside
// the drain that called it, at most `drain_nesting_limit` deep. The limits
// end in a warning of target "kuv_reactive", not a hang or a stack overflow.
//
//   kuv::create_effect([=] { untracked([&] { tree::set_text(node, title.get()); }); }, 0);
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/reactive/key.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace kuv {

inline constexpr std::uint32_t rerun_cap = 100;
inline constexpr std::uint32_t round_limit = 8;
inline constexpr std::uint32_t drain_nesting_limit = 8;

using EffectBody = std::function<void()>;
using TurnHook = std::function<void()>;

class Effect {
public:
    constexpr Effect() noexcept = default;
    constexpr explicit Effect(ReactiveKey key) noexcept : m_key(key) {}
    constexpr ReactiveKey key() const noexcept { return m_key; }
    friend constexpr bool operator==(Effect, Effect) noexcept = default;

private:
    ReactiveKey m_key;
};

namespace detail {
// An effect's body: one virtual call on its own callable, as a memo's
// computation is.
class EffectRunner {
public:
    EffectRunner() = default;
    EffectRunner(const EffectRunner&) = delete;
    EffectRunner& operator=(const EffectRunner&) = delete;
    virtual ~EffectRunner() = default;
    virtual void run() const = 0;
};

template <class F>
class EffectCallable final : public EffectRunner {
public:
    explicit EffectCallable(F body) : m_body(std::move(body)) {}
    void run() const override { m_body(); }

private:
    mutable F m_body;
};

Effect create_effect_node(std::unique_ptr<const EffectRunner> body, std::uint8_t priority, const CreationSite& site);
} // namespace detail

// Creates the effect under the current owner and runs its body at once (even
// inside a batch or a drain), unless that owner is gone. Lower priorities run
// first in the drain; 1 is the usual value.
template <class F>
    requires std::invocable<F&>
Effect create_effect(F body, std::uint8_t priority = 1, CreationSite site = {}) {
    return detail::create_effect_node(std::make_unique<const detail::EffectCallable<F>>(std::move(body)), priority,
                                      site);
}

// Runs the calling thread's pending effects, turn-end callbacks and turn
// hooks (see above). Returns at once when a drain's effect phase is already
// running on this thread (an effect body calling it). An effect that calls it
// from a run outside the drain is not run inside itself: its requested run
// follows its current one. A drain nested deeper than `drain_nesting_limit`
// is refused with a warning and the drains around it end with their round,
// leaving the rest queued for the next turn. A panic from an effect, cleanup,
// callback or hook leaves the drain with its flags cleared, so a later write
// drains again; the effects of the round not taken yet are released to the
// next write to one of their sources.
void drain_effects();

// drain_effects with the batch depth set to 0 for its duration; the depth is
// restored afterwards, also on a throw.
void drain_effects_unbatched();

// During a drain or a batch, queues `work` to run once at the end of the
// current drain round (before the turn hooks) and answers true; otherwise
// runs it at once and answers false.
bool defer_to_turn_end(OnceFn<void()> work);

// True while a batch is open or a drain runs its effects: work deferred to
// the turn end now would run when that batch or drain round ends.
bool turn_is_running();

// Appends a hook that runs after every drain round, for the runtime's life.
void add_turn_hook(TurnHook hook);

} // namespace kuv
