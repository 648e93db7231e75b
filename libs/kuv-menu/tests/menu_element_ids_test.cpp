/*
 * Checks that element ids are gathered through several levels of submenus.
 */
#include <kuv/menu/menu.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(MenuElementIds, AreCollectedFromNestedSubmenus) {
    auto item = [](std::optional<std::string> id) {
        MenuItem item;
        item.id = std::move(id);
        return MenuEntry(item);
    };
    const MenuModel rows{
        item("file.open"),
        MenuSeparator{},
        Submenu{"", {Submenu{"", {Submenu{"", {item("deep.item:42"), item(std::nullopt)}, {}}}, {}}, item("edit.copy")}, {}},
    };
    std::set<std::string> names{"already"};
    collect_menu_element_ids(rows, names);
    // Names already in the set stay, an entry without an id adds nothing, and deep.item:42 is
    // collected without its colon and number.
    EXPECT_EQ(names, (std::set<std::string>{"already", "deep.item", "edit.copy", "file.open"}));
}

} // namespace
} // namespace kuv
