// Menu action handlers by action id. The toolkit reports a chosen menu row or
// toolbar button by its id only; `dispatch_action` runs the handler. Menus
// and toolbars draw their ids from one per-thread counter, so an id names at
// most one handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kuv::menu {

using ActionHandler = std::function<void()>;

// The next id of the shared counter: from 1, never 0, never repeated.
std::uint64_t draw_action_id();

std::uint64_t register_handler(ActionHandler handler);
// Also removed when the current reactive owner is disposed, so a re-run of
// the effect that registered it does not leak it.
std::uint64_t register_handler_scoped(ActionHandler handler);
std::shared_ptr<const ActionHandler> action_handler(std::uint64_t id);
void remove_handler(std::uint64_t id);
void remove_handlers(const std::vector<std::uint64_t>& ids);
// Moves the handler of `from` to `to`, replacing what `to` held.
void move_handler(std::uint64_t from, std::uint64_t to);
// Aliases: a command id the toolkit shows (a toolbar item's) that stands for
// a handler id, so the handler behind a shown command can change without the
// toolkit hearing of it. Setting replaces the command's earlier alias.
void set_alias(std::uint64_t command, std::uint64_t handler);
void remove_aliases(const std::vector<std::uint64_t>& commands);
// The handler id behind a command id, or the id itself.
std::uint64_t resolve_alias(std::uint64_t id);

// Resolves aliases, then runs the handler inside one batch; warns when there
// is none.
void dispatch_action(std::uint64_t id);

// The framework's standard commands, registered by the modules that own
// them; 0 when none is registered. The edit and history commands wait for
// start-up and the settings window to register theirs.
enum class StandardCommand : std::uint8_t {
    Preferences, About, CheckForUpdates, NewWindow, Undo, Redo, Cut, Copy, Paste, SelectAll,
};
inline constexpr std::size_t standard_command_count = 10;
std::uint64_t standard_command(StandardCommand command);
void set_standard_command(StandardCommand command, std::uint64_t action);

} // namespace kuv::menu
