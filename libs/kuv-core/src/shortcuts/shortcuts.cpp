/*
 * Turns the contributed launcher shortcuts into menu items whose action is a command id that posts
 * the shortcut's URL. Ids are remembered per URL in the framework state, so building the entries
 * again reuses the handlers already registered.
 */
#include "../core_state_private.hpp"

#include <kuv/core/menu_actions.hpp>
#include <kuv/core/incoming.hpp>
#include <kuv/core/shortcuts.hpp>
#include <kuv/localization/lookup.hpp>

#include <fmt/format.h>

namespace kuv::shortcuts {

std::uint64_t url_command(std::string_view url) {
    auto& commands = detail::state().menu.url_commands;
    {
        auto known = commands.borrow();
        for (const auto& [seen, id] : *known) {
            if (seen == url) return id;
        }
    }
    // The borrow taken for the search ended with its block, so the handler is registered with no
    // borrow held, and the append can borrow again.
    const auto id = menu::register_handler([url = std::string(url)] { urls::post_url(url); });
    commands.borrow()->emplace_back(std::string(url), id);
    return id;
}

MenuModel launcher_entries() {
    MenuModel entries;
    for (const auto& contribution : LauncherShortcuts::contributions()) {
        for (const auto& shortcut : contribution.records) {
            MenuItem item;
            item.title = localization::localize(shortcut.title_key);
            item.id = fmt::format("shortcut:{}", shortcut.url);
            item.action = url_command(shortcut.url);
            entries.emplace_back(std::move(item));
        }
    }
    return entries;
}

} // namespace kuv::shortcuts
