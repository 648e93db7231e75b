// GTK and libadwaita started once for the benchmarks that need a display.
#pragma once

#include <adwaita.h>

namespace kuv::bench {

// Whether a display could be opened; the first call starts GTK.
inline bool init_display() {
    static const bool ready = [] {
        if (!gtk_init_check()) return false;
        adw_init();
        return true;
    }();
    return ready;
}

} // namespace kuv::bench
