/*
 * Builds the launcher menu from contributed shortcuts and the program's own entries and hands it
 * to the tree. A shortcut's menu action posts its URL to the URL inbox. set_launcher_entries just
 * stores its entries; they reach the menu when install_launcher_menu runs next on the same thread.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/shortcuts.hpp>

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv::shortcuts {
namespace {

struct LauncherState {
    // Launcher shortcut URLs with their action ids, in first-seen order.
    BorrowCell<std::vector<std::pair<std::string, std::uint64_t>>> url_commands{{}, "kuv: URL commands already in use"};
    BorrowCell<MenuModel> own_entries{{}, "kuv: launcher entries already in use"};
    // Whether the last menu sent had entries, and so whether there is one to clear.
    bool menu_sent = false;
};

constinit thread_local ThreadSlot<LauncherState> t_launcher{
    "kuv: launcher menu used during or after its thread's teardown"};

} // namespace

// A URL keeps its action id, so rebuilding the menu reuses the handler already registered instead
// of adding another.
std::uint64_t url_command(std::string_view url) {
    auto& commands = t_launcher.get().url_commands;
    {
        // This borrow ends with the block, which leaves the cell free for the second borrow below.
        auto known = commands.borrow();
        for (const auto& [seen, id] : *known) {
            if (seen == url) return id;
        }
    }
    // The handler outlives the caller's view, so it owns a copy of the URL.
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
            item.id = fmt::format("{}{}", entry_id_prefix, shortcut.url);
            item.action = url_command(shortcut.url);
            entries.emplace_back(std::move(item));
        }
    }
    return entries;
}

void set_launcher_entries(MenuModel entries) { *t_launcher.get().own_entries.borrow() = std::move(entries); }

void install_launcher_menu() {
    MenuModel entries = launcher_entries();
    auto& launcher = t_launcher.get();
    const MenuModel own = *launcher.own_entries.borrow();
    // The separator goes in when there is something on both sides of it.
    if (!entries.empty() && !own.empty()) entries.emplace_back(MenuSeparator{});
    entries.insert(entries.end(), own.begin(), own.end());
    // An empty menu is sent once after a filled one, to replace it; menu_sent is then false and
    // further empty calls stop here.
    if (entries.empty() && !launcher.menu_sent) return;
    launcher.menu_sent = !entries.empty();
    tree::set_menu_bar(std::move(entries));
}

} // namespace kuv::shortcuts
