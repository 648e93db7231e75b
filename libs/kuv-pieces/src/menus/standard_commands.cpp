/*
 * Fills in the action, shortcut and title that a menu row with a standard role leaves out.
 * defaults_of maps the role to a shortcut and a function that finds the action, and
 * apply_role_defaults calls that function only for rows without an action.
 */
#include "standard_commands.hpp"

#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/window/edit_commands.hpp>

#include <functional>
#include <optional>

namespace kuv {

namespace {

using menu::StandardCommand;

// The edit and history commands are registered on first use; the
// application's own commands are whatever it registered, 0 for none.
using DefaultAction = std::function<std::uint64_t()>;

// Holds only the command; nothing is looked up until the returned function is called.
DefaultAction edit(EditCommand command) {
    return [command] { return standard_edit_action(command); };
}
DefaultAction history(HistoryCommand command) {
    return [command] { return standard_history_action(command); };
}
DefaultAction application(StandardCommand command) {
    return [command] { return menu::standard_command(command); };
}

struct RoleDefaults {
    std::optional<Shortcut> shortcut;
    DefaultAction action;
    // Shown enabled only once the application registered the command.
    bool needs_command = false;
};

Shortcut primary(std::string key, bool shift = false) { return Shortcut{std::move(key), true, shift, false, false}; }

// Roles not listed get neither shortcut nor action, so their rows keep action 0.
RoleDefaults defaults_of(MenuRole role) {
    switch (role) {
    case MenuRole::Cut: return {primary("x"), edit(EditCommand::Cut)};
    case MenuRole::Copy: return {primary("c"), edit(EditCommand::Copy)};
    case MenuRole::Paste: return {primary("v"), edit(EditCommand::Paste)};
    case MenuRole::SelectAll: return {primary("a"), edit(EditCommand::SelectAll)};
    case MenuRole::Undo: return {primary("z"), history(HistoryCommand::Undo)};
    case MenuRole::Redo: return {primary("z", true), history(HistoryCommand::Redo)};
    case MenuRole::About: return {std::nullopt, application(StandardCommand::About)};
    case MenuRole::Preferences: return {primary(","), application(StandardCommand::Preferences)};
    case MenuRole::NewWindow: return {primary("n"), application(StandardCommand::NewWindow), true};
    case MenuRole::CheckForUpdates: return {std::nullopt, application(StandardCommand::CheckForUpdates), true};
    default: return {};  // the toolkit's own commands
    }
}

} // namespace

void apply_role_defaults(MenuItem& row, MenuRole role) {
    if (row.action == 0) {
        const RoleDefaults defaults = defaults_of(role);
        // The test is needed because calling an empty std::function throws.
        if (defaults.action) row.action = defaults.action();
        // Must follow the lookup. An unregistered NewWindow gives action 0 and disables the row,
        // while Preferences without a command keeps its enabled flag. A row that was already
        // disabled is not turned on.
        if (defaults.needs_command) row.enabled = row.enabled && row.action != 0;
        if (!row.shortcut) row.shortcut = defaults.shortcut;
    }
    if (row.title.empty()) row.title = localization::localize(role_name(role));
}

} // namespace kuv
