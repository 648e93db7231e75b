#include "standard_commands.hpp"

#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>

#include <array>
#include <optional>

namespace kuv {

namespace {

using menu::StandardCommand;

struct RoleDefaults {
    std::optional<Shortcut> shortcut;
    std::optional<StandardCommand> command;
    // Shown enabled only once the application registered the command.
    bool needs_command = false;
};

Shortcut primary(std::string key, bool shift = false) { return Shortcut{std::move(key), true, shift, false, false}; }

RoleDefaults defaults_of(MenuRole role) {
    switch (role) {
    case MenuRole::Cut: return {primary("x"), StandardCommand::Cut};
    case MenuRole::Copy: return {primary("c"), StandardCommand::Copy};
    case MenuRole::Paste: return {primary("v"), StandardCommand::Paste};
    case MenuRole::SelectAll: return {primary("a"), StandardCommand::SelectAll};
    case MenuRole::Undo: return {primary("z"), StandardCommand::Undo};
    case MenuRole::Redo: return {primary("z", true), StandardCommand::Redo};
    case MenuRole::About: return {std::nullopt, StandardCommand::About};
    case MenuRole::Preferences: return {primary(","), StandardCommand::Preferences};
    case MenuRole::NewWindow: return {primary("n"), StandardCommand::NewWindow, true};
    case MenuRole::CheckForUpdates: return {std::nullopt, StandardCommand::CheckForUpdates, true};
    default: return {};  // the toolkit's own commands
    }
}

} // namespace

void apply_role_defaults(MenuItem& row, MenuRole role) {
    if (row.action == 0) {
        const RoleDefaults defaults = defaults_of(role);
        if (defaults.command) row.action = menu::standard_command(*defaults.command);
        if (defaults.needs_command) row.enabled = row.enabled && row.action != 0;
        if (!row.shortcut) row.shortcut = defaults.shortcut;
    }
    if (row.title.empty()) row.title = localization::localize(role_name(role));
}

} // namespace kuv
