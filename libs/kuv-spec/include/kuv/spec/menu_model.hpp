// The menu model shared by menu bars, launcher menus, context menus, toolbar
// menu buttons, navigation menu rows and the tray: plain values, copied
// whole when handed on. A command row carries an action id; the toolkit
// reports the chosen id and the framework runs the handler registered
// under it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

struct Shortcut {
    std::string key;  // "," or "Enter"
    bool primary = false;
    bool shift = false;
    bool alt = false;
    bool control = false;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

struct IconSymbol {
    std::uint8_t code = 0;
    friend bool operator==(const IconSymbol&, const IconSymbol&) = default;
};
struct IconFile {
    std::string path;
    friend bool operator==(const IconFile&, const IconFile&) = default;
};
using ItemIcon = std::variant<IconSymbol, IconFile>;

enum class MenuRole : std::uint8_t {
    Cut, Copy, Paste, SelectAll, Undo, Redo, Delete, About, Quit, Preferences, Minimize, Close, FullScreen,
    NewWindow, CheckForUpdates,
};

enum class StandardMenu : std::uint8_t { File, Edit, View, Extra, Window, Help };

struct MenuItem {
    std::string title;  // empty: the toolkit's label for the role
    std::optional<std::string> id;
    std::optional<Shortcut> shortcut;
    std::optional<ItemIcon> icon;
    std::uint64_t action = 0;  // 0: no action
    bool enabled = true;
    std::optional<bool> check_state;
    std::optional<MenuRole> role;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct MenuSeparator {
    friend bool operator==(const MenuSeparator&, const MenuSeparator&) = default;
};

struct MenuEntry;

struct Submenu {
    std::string title;
    std::vector<MenuEntry> entries;
    std::optional<StandardMenu> standard;  // the standard slot this submenu fills
    friend bool operator==(const Submenu&, const Submenu&);
};

struct MenuEntry {
    std::variant<MenuItem, Submenu, MenuSeparator> value;

    MenuEntry(MenuItem item) : value(std::move(item)) {}
    MenuEntry(Submenu submenu) : value(std::move(submenu)) {}
    MenuEntry(MenuSeparator separator) : value(separator) {}

    MenuItem* item() { return std::get_if<MenuItem>(&value); }
    const MenuItem* item() const { return std::get_if<MenuItem>(&value); }
    Submenu* submenu() { return std::get_if<Submenu>(&value); }
    const Submenu* submenu() const { return std::get_if<Submenu>(&value); }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

using MenuModel = std::vector<MenuEntry>;

} // namespace kuv
