/*
 * Checks when the launcher menu is sent to a recording tree, and that a shortcut's URL maps to one
 * command whose dispatch opens that URL.
 */
#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/menu/menu_actions.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/shortcuts.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using testing::command;
using testing::RecordingTree;
using testing::titles;
using testing::with_menu_tree;

TEST(LauncherMenu, IsSentWhenItHasEntriesAndOnceWhenEmptied) {
    with_menu_tree([](RecordingTree::Menus& menus, Owner) {
        shortcuts::install_launcher_menu();
        EXPECT_TRUE(menus.menu_bars.empty());
        shortcuts::set_launcher_entries({command("New task", 4)});
        shortcuts::install_launcher_menu();
        ASSERT_EQ(menus.menu_bars.size(), 1u);
        EXPECT_EQ(titles(menus.menu_bars[0]), (std::vector<std::string>{"item:New task"}));
        shortcuts::set_launcher_entries({});
        shortcuts::install_launcher_menu();
        // The emptied menu was sent by the call before, to clear the old entries; repeating it
        // must send nothing, so the count stays at two.
        shortcuts::install_launcher_menu();
        ASSERT_EQ(menus.menu_bars.size(), 2u);
        EXPECT_TRUE(menus.menu_bars[1].empty());
    });
}

TEST(Shortcuts, EachUrlKeepsOneCommand) {
    kuv::testing::on_fresh_thread([] {
        const auto first = shortcuts::url_command("ostrel://today");
        EXPECT_EQ(shortcuts::url_command("ostrel://today"), first);
        const auto other = shortcuts::url_command("ostrel://inbox");
        EXPECT_NE(other, first);
        EXPECT_TRUE(shortcuts::launcher_entries().empty());

        urls::drain_urls();
        (void)pending_link::take();
        // Dispatching queues the command's URL. Draining finds nobody to claim it, so it ends up
        // as the pending link without its scheme.
        menu::dispatch_action(other);
        urls::drain_urls();
        EXPECT_EQ(pending_link::take(), "inbox");
    });
}

} // namespace
} // namespace kuv
