// Launcher (dock) menu shortcuts: each opens a URL inside the running
// application by posting it as an incoming URL.
#pragma once

#include <kuv/core/link_table.hpp>
#include <kuv/core/menu.hpp>

#include <cstdint>
#include <string_view>

namespace kuv {

struct LauncherShortcut {
    std::string_view url;
    std::string_view title_key;  // looked up in the active locale
};

using LauncherShortcuts = LinkTable<LauncherShortcut>;

namespace shortcuts {

// One action id per distinct URL per thread.
std::uint64_t url_command(std::string_view url);
// The entries of the table, in its order.
MenuModel launcher_entries();

} // namespace shortcuts

} // namespace kuv
