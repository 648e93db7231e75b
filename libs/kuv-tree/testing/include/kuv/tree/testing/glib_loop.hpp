// The main and delayed posters over the default GLib main context, as the
// toolkit backend installs them, and a bounded way to run that loop.
#pragma once

#include <functional>

namespace kuv::testing {

void install_glib_posters();

// Iterates the default main context until `done` answers true; false when
// a minute passes first, which only a busy machine comes near.
bool run_loop_until(const std::function<bool()>& done);

// Drains the effects, then runs the jobs pending in the default main
// context, draining after each, until nothing is left.
void run_pending_jobs();

} // namespace kuv::testing
