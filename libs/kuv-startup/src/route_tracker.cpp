/*
 * Compares the current route with the last one reported at each turn, and passes it to the window
 * tree only when the two differ.
 */
#include "route_tracker.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/reactive/effect.hpp>

#include <memory>
#include <string>
#include <utility>

namespace kuv::startup {
namespace {

void tell_route(std::string route) {
    with_tree([&](WindowTree& windows) { windows.note_current_route(std::move(route)); });
}

} // namespace

void track_current_route() {
    // Shared with the hook's closure, which keeps it alive after this function returns. No route
    // counts as an empty string.
    auto told = std::make_shared<std::string>(nav::current_route().value_or(std::string()));
    tell_route(*told);
    add_turn_hook([told] {
        std::string route = nav::current_route().value_or(std::string());
        if (route == *told) return;
        *told = route;
        tell_route(std::move(route));
    });
}

} // namespace kuv::startup
