// Runs a node's body as the current observer, under the node's owner.
#pragma once

#include "runtime_private.hpp"

#include <kuv/base/cleanup.hpp>
namespace kuv {

// When `owner` is live: makes it current, pushes `node` as observer, runs
// `body` with the runtime free, then pops and restores (also on a throw) and
// answers true. Answers false without running `body` when `owner` is gone.
template <class F>
bool run_observed(ReactiveKey node, ReactiveKey owner, F&& body) {
    ReactiveKey saved;
    {
        HeldRuntime runtime;
        if (!runtime->owners.contains(owner)) return false;
        saved = std::exchange(runtime->current_owner, owner);
        runtime->push_observer(node);
    }
    Cleanup restore = [saved] {
        if (ReactiveRuntime* runtime = runtime_if_free()) {
            runtime->pop_observer();
            runtime->current_owner = saved;
        }
    };
    std::forward<F>(body)();
    return true;
}

} // namespace kuv
