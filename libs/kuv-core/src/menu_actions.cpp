/*
 * Stores menu action handlers in the framework state under ids taken from a counter, and finds or
 * removes them by id. Lookups return a shared pointer, so a handler outlives its entry while in
 * use.
 */
#include "core_state_private.hpp"

#include <kuv/core/menu_actions.hpp>

namespace kuv::menu {

std::uint64_t register_handler(ActionHandler handler) {
    auto& menu = detail::state().menu;
    const auto id = menu.next_id++;
    menu.handlers.borrow()->emplace(id, std::make_shared<const ActionHandler>(std::move(handler)));
    return id;
}

void remove_handler(std::uint64_t id) {
    // Outlives the borrow below, so the handler's destructor runs with the map released.
    std::shared_ptr<const ActionHandler> removed;
    auto handlers = detail::state().menu.handlers.borrow();
    auto found = handlers->find(id);
    if (found == handlers->end()) return;
    removed = std::move(found->second);
    handlers->erase(found);
}

std::shared_ptr<const ActionHandler> action_handler(std::uint64_t id) {
    auto handlers = detail::state().menu.handlers.borrow();
    auto found = handlers->find(id);
    return found == handlers->end() ? nullptr : found->second;
}

} // namespace kuv::menu
