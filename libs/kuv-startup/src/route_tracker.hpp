// Keeps the toolkit told which route the application shows.
#pragma once

namespace kuv::startup {

// Tells the installed tree the current route (empty without navigation
// hosts) and adds a turn hook that tells it again whenever the route
// differs from the one it was told last.
void track_current_route();

} // namespace kuv::startup
