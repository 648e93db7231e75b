/*
 * Keeps menu action handlers in a map under numeric ids and runs them when an id is dispatched.
 * Registration draws an id and stores the handler behind a shared pointer; dispatch copies that
 * pointer out, so the map is free again while the handler runs. Each path that drops a handler
 * lets its last reference go after the map's borrow ends.
 */
#include "../core_state_private.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/menu_actions.hpp>
#include <kuv/core/toolbar.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <limits>

namespace kuv::menu {
namespace {

} // namespace

std::uint64_t draw_action_id() {
    auto& menu = detail::state().menu;
    const auto id = menu.next_id;
    // The counter wraps to 1, so zero is not drawn: after the maximum id is handed out, the next
    // one is 1.
    menu.next_id = id == std::numeric_limits<std::uint64_t>::max() ? 1 : id + 1;
    return id;
}

std::uint64_t register_handler(ActionHandler handler) {
    const auto id = draw_action_id();
    auto shared = std::make_shared<const ActionHandler>(std::move(handler));
    // Declared before the borrow, so it is destroyed after it. After a wrap the id may still be
    // taken, and the old handler's destructor may come back to this map.
    std::shared_ptr<const ActionHandler> replaced;
    auto handlers = detail::state().menu.handlers.borrow();
    auto& slot = (*handlers)[id];
    replaced = std::exchange(slot, std::move(shared));
    return id;
}

std::uint64_t register_handler_scoped(ActionHandler handler) {
    const auto id = register_handler(std::move(handler));
    const Owner owner = current_owner();
    // With no living owner there is no cleanup, and the handler stays until it is removed by id.
    if (owner_is_alive(owner)) on_cleanup(owner, [id] { remove_handler(id); });
    return id;
}

std::shared_ptr<const ActionHandler> action_handler(std::uint64_t id) {
    auto handlers = detail::state().menu.handlers.borrow();
    auto found = handlers->find(id);
    return found == handlers->end() ? nullptr : found->second;
}

void remove_handler(std::uint64_t id) {
    auto* core = detail::state_if_alive();
    // Owner cleanups can get here after the state is gone; there is then nothing left to remove.
    if (!core) return;
    std::shared_ptr<const ActionHandler> removed;  // dropped after the map is released
    auto handlers = core->menu.handlers.borrow();
    auto found = handlers->find(id);
    if (found == handlers->end()) return;
    removed = std::move(found->second);
    handlers->erase(found);
}

void remove_handlers(const std::vector<std::uint64_t>& ids) {
    for (const auto id : ids) remove_handler(id);
}

void move_handler(std::uint64_t from, std::uint64_t to) {
    std::shared_ptr<const ActionHandler> replaced;
    auto handlers = detail::state().menu.handlers.borrow();
    auto found = handlers->find(from);
    // An unknown source leaves any handler under the target id in place.
    if (found == handlers->end()) return;
    auto moving = std::move(found->second);
    handlers->erase(found);
    replaced = std::exchange((*handlers)[to], std::move(moving));
}

void dispatch_action(std::uint64_t id) {
    const auto resolved = toolbar::command_id(id);
    if (auto handler = action_handler(resolved)) {
        // The local shared pointer keeps the handler alive even if it removes its own id.
        batch([&] { (*handler)(); });
        return;
    }
    log::warn("kuv_core::menu",
              "menu action {} has no handler — the build that registered it was disposed and whatever is still wired "
              "to it (an app menu, a context menu, a nav-bar action) was not updated. The native side needs the NEW "
              "id.",
              resolved);
}

std::uint64_t standard_command(StandardCommand command) {
    return detail::state().menu.standard_commands[static_cast<std::size_t>(command)];
}

void set_standard_command(StandardCommand command, std::uint64_t action) {
    detail::state().menu.standard_commands[static_cast<std::size_t>(command)] = action;
}

} // namespace kuv::menu
