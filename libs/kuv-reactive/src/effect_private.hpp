// Shared between effect creation and the drain.
#pragma once

#include "runtime_private.hpp"

namespace kuv {

// One run of an effect in the drain: unlinks it from its sources, runs its
// cleanups, then its body under its owner; skipped when gone or bodiless.
void run_effect(ReactiveKey effect);

} // namespace kuv
