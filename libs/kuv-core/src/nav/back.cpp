/*
 * Tells the tree that the app takes no system back. Setting the reported value to true makes it
 * differ from the constant false, which forces the refresh to be sent again.
 */
#include "../core_state_private.hpp"
#include "nav_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/tree_access.hpp>

namespace kuv::nav {

void system_back() {
    log::debug("kuv_core::nav", "kuv: system back with no enabled handler; releasing it");
    detail::state().nav.reported_back = true;
    refresh_native();
}

void refresh_native() {
    // A system back is never handled here, so the tree always hears false.
    constexpr bool can_go_back = false;
    auto& core = detail::state();
    if (core.nav.reported_back == can_go_back) return;
    // The reported value stays unchanged here, so a later call still sends it.
    if (!core.tree_in_use && !core.tree) return;
    if (core.tree_in_use) {
        run_or_defer([] { refresh_native(); });
        return;
    }
    with_tree([&](Tree& tree) { tree.refresh_native(can_go_back); });
    detail::state().nav.reported_back = can_go_back;
}

} // namespace kuv::nav
