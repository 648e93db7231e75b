// The commands this library registers are the ones the menu bar publishes,
// and a menu of another shape never takes their handlers away.
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/window/edit_commands.hpp>
#include <kuv/window/windows.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// Without a role, an item is tied to its command by the action id alone.
MenuItem command_item(std::string title, std::uint64_t action, std::optional<MenuRole> role = std::nullopt) {
    MenuItem entry;
    entry.title = std::move(title);
    entry.action = action;
    entry.role = role;
    return entry;
}

TEST(StandardCommands, RegisteredPreferencesAndAboutReachThePublishedMenu) {
    with_fresh_core([](FreshCore&) {
        // The handlers can be empty, as only the ids and roles of the published items are looked
        // at.
        windows::register_preferences(AppConfig{}, std::make_shared<const std::function<void(NodeId)>>([](NodeId) {}));
        windows::register_about(std::make_shared<const std::function<void()>>([] {}));
        // The second submenu takes its title from the same localization key the library uses for
        // help, and the About item is expected to land there.
        menu::publish({Submenu{"App", {command_item("Open", 0)}, {}},
                       Submenu{localization::localize("kuv_help"), {}, {}}});

        const auto published = menu::current_model();
        // The size assertions stop the test before an index could run past the end.
        ASSERT_EQ(published.size(), 2u);
        const auto& app = published[0].submenu()->entries;
        // Open stays first and two entries are added after it, with Preferences as the last.
        ASSERT_EQ(app.size(), 3u);
        EXPECT_EQ(app[2].item()->role, MenuRole::Preferences);
        EXPECT_EQ(app[2].item()->action, preferences_command());
        const auto& help = published[1].submenu()->entries;
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(help[0].item()->role, MenuRole::About);
        EXPECT_EQ(help[0].item()->action, about_command());
    });
}

TEST(StandardCommands, CommandsRegisteredAfterTheMenuWasPublishedReachIt) {
    with_fresh_core([](FreshCore&) {
        menu::publish({Submenu{"App", {command_item("Open", 0)}, {}},
                       Submenu{localization::localize("kuv_help"), {}, {}}});
        // Registration comes after publishing here, and nothing publishes again: the model read
        // below must have been updated by the registrations themselves.
        windows::register_preferences(AppConfig{}, std::make_shared<const std::function<void(NodeId)>>([](NodeId) {}));
        windows::register_about(std::make_shared<const std::function<void()>>([] {}));

        const auto published = menu::current_model();
        ASSERT_EQ(published.size(), 2u);
        const auto& app = published[0].submenu()->entries;
        ASSERT_EQ(app.size(), 3u) << "the published menu gains the Preferences item";
        EXPECT_EQ(app[2].item()->action, preferences_command());
        const auto& help = published[1].submenu()->entries;
        ASSERT_EQ(help.size(), 1u) << "and the About item";
        EXPECT_EQ(help[0].item()->action, about_command());
    });
}

TEST(StandardCommands, AMenuOfAnotherShapeKeepsEveryStandardHandler) {
    with_fresh_core([](FreshCore&) {
        windows::register_preferences(AppConfig{}, std::make_shared<const std::function<void(NodeId)>>([](NodeId) {}));
        windows::register_about(std::make_shared<const std::function<void()>>([] {}));
        // The ids are collected before anything is published. Both optional commands can be
        // dereferenced only because their registrations came first.
        const std::vector<std::pair<std::string, std::uint64_t>> commands{
            {"cut", standard_edit_action(EditCommand::Cut)},
            {"copy", standard_edit_action(EditCommand::Copy)},
            {"paste", standard_edit_action(EditCommand::Paste)},
            {"select all", standard_edit_action(EditCommand::SelectAll)},
            {"undo", standard_history_action(HistoryCommand::Undo)},
            {"redo", standard_history_action(HistoryCommand::Redo)},
            {"preferences", *preferences_command()}, {"about", *about_command()},
        };
        MenuModel model;
        // Every command sits at the top level without a role, so this menu has no submenu of the
        // usual shape to recognise.
        for (const auto& [name, id] : commands) model.emplace_back(command_item(name, id));
        // An ordinary handler serves as the counterpart: it goes when its item leaves the menu,
        // while the standard ones have to stay.
        const auto own = menu::register_handler([] {});
        model.emplace_back(command_item("own", own));
        menu::publish(model);
        // Replaces the first menu with one that holds none of the commands.
        menu::publish({command_item("other", menu::register_handler([] {}))});

        // Shows that publishing really does drop handlers no longer in use, so the checks below
        // are not met by a menu that drops nothing.
        EXPECT_FALSE(menu::action_handler(own));
        for (const auto& [name, id] : commands) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(menu::action_handler(id));
        }
        // Asking again returns the id from before both publishes instead of registering a new one.
        EXPECT_EQ(standard_edit_action(EditCommand::Cut), commands[0].second);
    });
}

} // namespace
} // namespace kuv
