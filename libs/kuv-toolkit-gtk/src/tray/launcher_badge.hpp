// The launcher entry's count, progress and urgency, kept for the main
// thread and sent whole on every change as the launcher-entry "Update"
// signal on the session bus.
#pragma once

#include <kuv/platform-linux/launcher.hpp>

namespace kuv::gtk {

struct LauncherBadge {
    // The state last set on this thread; all fields none at first.
    static LauncherProps current();
    // Stores the state and sends it for the application's identifier. With
    // no session bus nothing is sent; the next update tries again.
    static void update(LauncherProps props);
};

} // namespace kuv::gtk
