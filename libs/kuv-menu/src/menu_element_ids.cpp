/*
 * Gathers the base names of the element ids on a menu's items, including those in nested submenus;
 * the set merges repeated names.
 */
#include <kuv/element-ids/element_id.hpp>
#include <kuv/menu/menu.hpp>

namespace kuv {

void collect_menu_element_ids(const MenuModel& entries, std::set<std::string>& names) {
    for (const auto& entry : entries) {
        if (const auto* submenu = entry.submenu()) {
            collect_menu_element_ids(submenu->entries, names);
        } else if (const auto* item = entry.item(); item && item->id) {
            names.emplace(element_id_base_name(*item->id));
        }
    }
}

} // namespace kuv
