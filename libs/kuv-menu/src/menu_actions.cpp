/*
 * Keeps callbacks for menu and toolbar actions under numeric ids and runs them when the toolkit
 * reports an action event. A caller registers a handler and gets an id to put on a row; the event
 * carries an id back, which goes through the alias table and then the handler table. All of this
 * lives in a per-thread record, so an id means something only on the thread that drew it. Handlers
 * are taken out of the table before they are run or destroyed, because either may call back into
 * these functions.
 */
#include "menu_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <limits>

namespace kuv {
namespace detail {
namespace {

constinit thread_local ThreadSlot<MenuState> t_menu{"kuv: menus used during or after their thread's teardown"};

bool dispatch_action_event(std::optional<NodeId>, const Event& event) {
    menu::dispatch_action(event.get<ev::Action>()->id);
    return true;
}

// The toolkit reports chosen menu rows and toolbar buttons as action events.
[[maybe_unused]] const bool action_route_registered = [] {
    pump::route(EventKind::Action, &dispatch_action_event);
    return true;
}();

} // namespace

MenuState& menu_state() { return t_menu.get(); }

MenuState* menu_state_if_alive() { return t_menu.if_alive(); }

} // namespace detail

namespace menu {

using detail::menu_state;

// Zero is skipped on wrap-around because it marks a row without an action: after
// 18446744073709551615 the next id is 1.
std::uint64_t draw_action_id() {
    auto& menu = menu_state();
    const auto id = menu.next_id;
    menu.next_id = id == std::numeric_limits<std::uint64_t>::max() ? 1 : id + 1;
    return id;
}

std::uint64_t register_handler(ActionHandler handler) {
    const auto id = draw_action_id();
    auto shared = std::make_shared<const ActionHandler>(std::move(handler));
    // Declared before the borrow, so a displaced handler is destroyed after the map is released.
    // Something is displaced only when the counter has wrapped onto an id still in use.
    std::shared_ptr<const ActionHandler> replaced;
    auto handlers = menu_state().handlers.borrow();
    auto& slot = (*handlers)[id];
    replaced = std::exchange(slot, std::move(shared));
    return id;
}

std::uint64_t register_handler_scoped(ActionHandler handler) {
    const auto id = register_handler(std::move(handler));
    const Owner owner = current_owner();
    // Without a live owner no cleanup is attached, and the handler stays until it is removed by
    // id.
    if (owner_is_alive(owner)) on_cleanup(owner, [id] { remove_handler(id); });
    return id;
}

std::shared_ptr<const ActionHandler> action_handler(std::uint64_t id) {
    auto handlers = menu_state().handlers.borrow();
    auto found = handlers->find(id);
    return found == handlers->end() ? nullptr : found->second;
}

void remove_handler(std::uint64_t id) {
    // Owner cleanups may run while the thread is being torn down, when `menu_state` would panic.
    auto* menus = detail::menu_state_if_alive();
    if (!menus) return;
    std::shared_ptr<const ActionHandler> removed;  // dropped after the map is released
    auto handlers = menus->handlers.borrow();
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
    auto handlers = menu_state().handlers.borrow();
    auto found = handlers->find(from);
    if (found == handlers->end()) return;
    auto moving = std::move(found->second);
    handlers->erase(found);
    replaced = std::exchange((*handlers)[to], std::move(moving));
}

void set_alias(std::uint64_t command, std::uint64_t handler) { (*menu_state().aliases.borrow())[command] = handler; }

void remove_aliases(const std::vector<std::uint64_t>& commands) {
    auto aliases = menu_state().aliases.borrow();
    for (const auto command : commands) aliases->erase(command);
}

// Follows one step only, so an alias must name a handler id and not another alias. An id without
// an alias stands for itself.
std::uint64_t resolve_alias(std::uint64_t id) {
    auto aliases = menu_state().aliases.borrow();
    auto found = aliases->find(id);
    return found == aliases->end() ? id : found->second;
}

void dispatch_action(std::uint64_t id) {
    const auto resolved = resolve_alias(id);
    // The shared pointer keeps the handler alive through the call, even if it removes its own id.
    if (auto handler = action_handler(resolved)) {
        batch([&] { (*handler)(); });
        return;
    }
    log::warn("kuv_core::menu",
              "menu action {} has no handler — the build that registered it was disposed and whatever is still wired "
              "to it (an app menu, a context menu, a nav-bar action) was not updated. The native side needs the NEW "
              "id.",
              resolved);
}

// Zero until a command has been set.
std::uint64_t standard_command(StandardCommand command) {
    return menu_state().standard_commands[static_cast<std::size_t>(command)];
}

void set_standard_command(StandardCommand command, std::uint64_t action) {
    menu_state().standard_commands[static_cast<std::size_t>(command)] = action;
}

} // namespace menu
} // namespace kuv
