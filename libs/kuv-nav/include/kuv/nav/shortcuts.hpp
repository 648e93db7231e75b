// The launcher (dock) menu: the shortcuts that components declare, each
// opening a URL inside the running application by posting it as an incoming
// URL, followed by the application's own launcher entries. Components
// declare shortcuts at link time; none is added at run time. On the Linux
// desktop the same entries become the desktop entry's actions
// (desktop_actions.hpp).
#pragma once

#include <kuv/base/link_table.hpp>
#include <kuv/menu/menu.hpp>

#include <cstdint>
#include <string_view>

namespace kuv {

struct LauncherShortcut {
    std::string_view url;
    std::string_view title_key;  // looked up in the active locale
};

using LauncherShortcuts = LinkTable<LauncherShortcut>;

namespace shortcuts {

// A launcher entry's identifier is this prefix followed by its URL.
inline constexpr std::string_view entry_id_prefix = "shortcut:";

// One action id per distinct URL per thread.
std::uint64_t url_command(std::string_view url);
// The entries of the table, in its order.
MenuModel launcher_entries();

// The application's own launcher entries, shown after the shortcuts.
void set_launcher_entries(MenuModel entries);
// Hands the launcher menu to the tree; an empty one only once something was
// shown, to take it away.
void install_launcher_menu();

} // namespace shortcuts

} // namespace kuv
