// The declared names (`element_id_base_name`) of every element identifier a
// tree was given: on a node, a menu item or a header item. A name stays for
// the tree's whole life, also once what carried it is gone, so the set says
// which declared identifiers the program has used, not what it shows now.
//
//   kuv::ElementIdNames names;
//   names.add("row_done:first%20row");
//   names.sorted();  // {"row_done"}
#pragma once

#include <kuv/menu/menu.hpp>
#include <kuv/menu/toolbar.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class ElementIdNames {
public:
    void add(std::string_view element_id);
    // The identifiers of the menu's items, submenus included.
    void add_menu(const MenuModel& menu);
    // The identifiers of the header items inserted.
    void add_header_items(const std::vector<ToolbarOp>& steps);
    // In ascending byte order.
    std::vector<std::string> sorted() const;

private:
    std::set<std::string> m_names;
};

} // namespace kuv
