// Menus described by pieces: items with localisable titles and action
// closures, converted into the menu model (numeric action ids) whenever the
// locale or what the descriptions read changes.
#pragma once

#include <kuv/menu/menu.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/owner.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// The piece-level description of a menu entry (the model's row is
// `MenuItem`). A separator has neither title nor action nor submenu.
struct PieceMenuItem {
    std::optional<std::string> id;
    Text title = std::string();
    std::optional<std::vector<PieceMenuItem>> submenu;
    std::shared_ptr<const std::function<void()>> on_choose;
    Flag enabled = true;
    std::shared_ptr<const std::function<bool()>> checked;
    std::optional<Shortcut> key;
    std::optional<ItemIcon> icon;
    bool is_separator = false;
    // A standard command: supplies a title, shortcut and action left out.
    std::optional<MenuRole> role;
    std::optional<StandardMenu> standard;  // a submenu: the standard slot it fills

    static PieceMenuItem command(Text title, std::function<void()> action);
    static PieceMenuItem group(Text title, std::vector<PieceMenuItem> items);
    static PieceMenuItem separator();
    // A standard command, titled and bound by its role.
    static PieceMenuItem standard_command(MenuRole role);

    // Replaces the action; the previous one is released.
    PieceMenuItem action(std::function<void()> handler) &&;
    // `.shortcut({.key = "n", .primary = true, .shift = true})`
    PieceMenuItem shortcut(Shortcut keys) &&;
};

// Registers an action closure and yields its id: `menu::register_handler`,
// or `menu::register_handler_scoped` for handlers that go with the current owner.
using MenuRegistrar = std::function<std::uint64_t(menu::ActionHandler)>;

// Titles and flags are read as the caller tracks; items without an action get id 0.
MenuModel menu_entries_from_items(const std::vector<PieceMenuItem>& items, const MenuRegistrar& registrar);

using MenuSource = Reactive<std::vector<PieceMenuItem>>;
using MenuPublisher = std::function<void(MenuModel)>;

// Keeps the published menus in step with their descriptions and the active
// locale, under a child of the root owner kept in `slot`; installing again
// on the slot ends the previous installation. Each publication's handlers
// live until the next run.
void install_menus(std::optional<Owner>& slot, MenuSource source, MenuPublisher publish);

} // namespace kuv
