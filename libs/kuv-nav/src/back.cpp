#include "nav_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>

namespace kuv::nav {

void system_back() {
    log::debug("kuv_core::nav", "kuv: system back with no enabled handler; releasing it");
    detail::nav_registry().reported_back = true;
    refresh_native();
}

void refresh_native() {
    // A system back is never handled here, so the tree always hears false.
    constexpr bool can_go_back = false;
    if (detail::nav_registry().reported_back == can_go_back) return;
    if (!tree_installed()) return;
    if (tree_in_use()) {
        run_or_defer([] { refresh_native(); });
        return;
    }
    // Stored before the access ends: its epilogue may run a refresh that waited.
    with_tree([&](WindowTree& tree) {
        tree.refresh_native(can_go_back);
        detail::nav_registry().reported_back = can_go_back;
    });
}

} // namespace kuv::nav
