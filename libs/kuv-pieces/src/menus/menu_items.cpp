/*
 * Builds menu items and turns a list of them into a menu model. The named constructors each fill
 * in only the fields of their kind, and menu_entries_from_items later tells the kinds apart by
 * those fields.
 */
#include <kuv/pieces/menu_items.hpp>

#include "standard_commands.hpp"

namespace kuv {

PieceMenuItem PieceMenuItem::command(Text title, std::function<void()> action) {
    PieceMenuItem item;
    item.title = std::move(title);
    return std::move(item).action(std::move(action));
}

PieceMenuItem PieceMenuItem::group(Text title, std::vector<PieceMenuItem> items) {
    PieceMenuItem item;
    item.title = std::move(title);
    item.submenu = std::move(items);
    return item;
}

PieceMenuItem PieceMenuItem::separator() {
    PieceMenuItem item;
    item.is_separator = true;
    return item;
}

PieceMenuItem PieceMenuItem::standard_command(MenuRole role) {
    PieceMenuItem item;
    item.role = role;
    return item;
}

PieceMenuItem PieceMenuItem::action(std::function<void()> handler) && {
    // Shared and const, so copies of an item, and the closure registered for its row, all use one
    // handler.
    on_choose = std::make_shared<const std::function<void()>>(std::move(handler));
    return std::move(*this);
}

PieceMenuItem PieceMenuItem::shortcut(Shortcut keys) && {
    key = std::move(keys);
    return std::move(*this);
}

// Titles, enabled states and check marks are read during this call, so an effect that calls it
// comes to depend on the reactive ones among them.
MenuModel menu_entries_from_items(const std::vector<PieceMenuItem>& items, const MenuRegistrar& registrar) {
    MenuModel entries;
    entries.reserve(items.size());
    for (const PieceMenuItem& item : items) {
        if (item.is_separator) {
            entries.emplace_back(MenuSeparator{});
        } else if (item.submenu) {
            // A group counts as a submenu even when its list is empty. The same registrar goes
            // down to every level.
            entries.emplace_back(Submenu{item.title.get(), menu_entries_from_items(*item.submenu, registrar), item.standard});
        } else {
            MenuItem row;
            row.title = item.title.get();
            row.id = item.id;
            row.shortcut = item.key;
            row.enabled = item.enabled.get();
            if (item.checked) row.check_state = (*item.checked)();
            row.icon = item.icon;
            row.role = item.role;
            if (item.on_choose) row.action = registrar([action = item.on_choose] { (*action)(); });
            // Has to come after the action is set: a row whose action is still 0 is what makes the
            // role supply one.
            if (item.role) apply_role_defaults(row, *item.role);
            entries.emplace_back(std::move(row));
        }
    }
    return entries;
}

} // namespace kuv
