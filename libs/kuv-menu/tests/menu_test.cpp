/*
 * Pins how action ids, their handlers and the published menu bar work together. The action tests
 * register, move and dispatch handlers directly, and most of them use a fresh thread so that the
 * id counter and handler table start out empty. The bar tests publish models to a recording tree
 * and then read its app_menus, where a new entry means that the toolkit was called.
 */
#include "../src/menu_state.hpp"
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/base/log.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace kuv {
namespace {

using testing::command;
using testing::RecordingTree;
using testing::titles;
using testing::with_menu_tree;


// An action of 0 leaves the item unbound, which lets the bar tests see whether publishing bound
// it.
MenuItem role(MenuRole role, std::uint64_t action = 0) {
    MenuItem item;
    item.role = role;
    item.action = action;
    return item;
}


TEST(MenuActions, IdsComeFromOneCounterThatSkipsZero) {
    kuv::testing::on_fresh_thread([] {
        EXPECT_EQ(menu::register_handler([] {}), 1u);
        // Toolbar handlers take their ids from the same counter, so this call uses up 2 and the
        // next menu handler gets 3.
        EXPECT_EQ(toolbar::register_handler([](const ToolbarValue&) {}), 2u);
        EXPECT_EQ(menu::register_handler([] {}), 3u);
        // The largest value is still handed out. The step after it would give 0, which names no
        // action, so the next id is 1.
        detail::menu_state().next_id = std::numeric_limits<std::uint64_t>::max();
        EXPECT_EQ(menu::draw_action_id(), std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ(menu::draw_action_id(), 1u);
    });
}

TEST(MenuActions, ScopedHandlersLeaveWithTheirOwner) {
    kuv::testing::on_fresh_thread([] {
        const Owner owner = create_owner();
        // The handler belongs to the owner that is current while it is registered, and disposing
        // that owner removes it.
        const auto id = with_owner(owner, [] { return menu::register_handler_scoped([] {}); });
        EXPECT_TRUE(menu::action_handler(id));
        dispose_owner(owner);
        EXPECT_FALSE(menu::action_handler(id));

        log::Capture capture;
        // Dispatching an id whose handler is gone logs one message and runs nothing.
        menu::dispatch_action(id);
        ASSERT_EQ(capture.messages("kuv_core::menu").size(), 1u);
        EXPECT_TRUE(capture.messages("kuv_core::menu")[0].starts_with("menu action " + std::to_string(id) +
                                                                      " has no handler"));

        // Under an owner that is already gone the handler stays.
        const auto stale = with_owner(owner, [] { return menu::register_handler_scoped([] {}); });
        EXPECT_TRUE(menu::action_handler(stale));
    });
}

TEST(MenuActions, HandlersMayDispatchAndRegisterWhileTheyRun) {
    kuv::testing::on_fresh_thread([] {
        std::vector<std::string> ran;
        const auto inner = menu::register_handler([&] { ran.push_back("inner"); });
        // The nested dispatch and registration work only if the handler table is not borrowed
        // while a handler runs.
        const auto outer = menu::register_handler([&] {
            ran.push_back("outer");
            menu::dispatch_action(inner);
            menu::register_handler([] {});
        });
        menu::dispatch_action(outer);
        EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));

        // A move empties the old id and makes the handler answer to the new one.
        menu::move_handler(inner, 99);
        EXPECT_FALSE(menu::action_handler(inner));
        menu::dispatch_action(99);
        EXPECT_EQ(ran.back(), "inner");
        // Nothing is left under the old id by now, so this second move must not create a handler
        // for 100.
        menu::move_handler(inner, 100);
        EXPECT_FALSE(menu::action_handler(100));
    });
}

TEST(MenuActions, ActionEventsRunTheirHandlerInOneBatch) {
    with_menu_tree([](RecordingTree::Menus&, Owner owner) {
        auto count = create_signal(owner, 0);
        int runs = 0;
        with_owner(owner, [&] { create_effect([&] { (void)count.get(); ++runs; }); });
        const auto id = menu::register_handler([&] {
            count.set(1);
            count.set(2);
        });
        post_event(std::nullopt, Event(ev::Action{id}));
        // The effect ran once on creation and once after the handler's batch: 1 + 1 = 2. Without
        // the batch the two writes would make it 3.
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(count.get_untracked(), 2);
    });
}

TEST(MenuBar, PreferencesItemIsAddedOrBound) {
    with_menu_tree([](RecordingTree::Menus& menus, Owner) {
        menu::set_standard_command(menu::StandardCommand::Preferences, 50);
        menu::publish({command("Open", 0)});
        ASSERT_EQ(menus.app_menus.size(), 1u);
        const auto& flat = menus.app_menus[0];
        // The model has no Preferences item, so one is appended behind Open, with the command and
        // its usual shortcut.
        ASSERT_EQ(flat.size(), 2u);
        EXPECT_EQ(flat[1].item()->role, MenuRole::Preferences);
        EXPECT_EQ(flat[1].item()->action, 50u);
        EXPECT_EQ(flat[1].item()->shortcut, (Shortcut{.key = ",", .primary = true}));

        // When the bar starts with a submenu, the item goes into that submenu behind a separator:
        // Open, separator, Preferences makes three entries.
        menu::publish({Submenu{"App", {command("Open", 0)}, {}}, Submenu{"Other", {}, {}}});
        const auto& nested = menus.app_menus.back()[0].submenu()->entries;
        ASSERT_EQ(nested.size(), 3u);
        EXPECT_EQ(nested[1], MenuEntry(MenuSeparator{}));
        EXPECT_EQ(nested[2].item()->action, 50u);

        // An existing Preferences item is bound instead of a new one being added. Only the first
        // is bound; the one inside S keeps action 0.
        menu::publish({role(MenuRole::Preferences), Submenu{"S", {role(MenuRole::Preferences)}, {}}});
        const auto& bound = menus.app_menus.back();
        ASSERT_EQ(bound.size(), 2u);
        EXPECT_EQ(bound[0].item()->action, 50u);
        EXPECT_EQ(bound[1].submenu()->entries[0].item()->action, 0u);
    });
}

TEST(MenuBar, HelpCommandsGoToTheApplicationsHelpMenu) {
    with_menu_tree([](RecordingTree::Menus& menus, Owner) {
        menu::set_standard_command(menu::StandardCommand::About, 7);
        menu::set_standard_command(menu::StandardCommand::CheckForUpdates, 8);
        // The help menu is recognized by its localized title. Its About item is bound to 7, and
        // the missing update item is appended with 8, giving two entries.
        menu::publish({Submenu{"Tools", {}, {}}, Submenu{localization::localize("kuv_help"), {role(MenuRole::About)}, {}}});
        const auto& help = menus.app_menus.back()[1].submenu()->entries;
        ASSERT_EQ(help.size(), 2u);
        EXPECT_EQ(help[0].item()->action, 7u);
        EXPECT_EQ(help[1].item()->role, MenuRole::CheckForUpdates);
        EXPECT_EQ(help[1].item()->action, 8u);

        // Without a help menu the commands are not put into another menu, so Tools stays empty.
        menu::publish({Submenu{"Tools", {}, {}}});
        EXPECT_TRUE(menus.app_menus.back()[0].submenu()->entries.empty());
    });
}

TEST(MenuBar, SameShapeMovesHandlersInsteadOfCallingTheToolkit) {
    with_menu_tree([](RecordingTree::Menus& menus, Owner) {
        std::vector<std::string> ran;
        const auto first = menu::register_handler([&] { ran.push_back("first"); });
        const auto undo = menu::register_handler([] {});
        menu::set_standard_command(menu::StandardCommand::Undo, undo);
        menu::publish({command("Run", first), role(MenuRole::Undo, undo)});
        ASSERT_EQ(menus.app_menus.size(), 1u);

        const auto second = menu::register_handler([&] { ran.push_back("second"); });
        // Titles and roles equal the last publication, so the toolkit is not called. The native
        // menu goes on sending the id of first, and the handler of second is moved there.
        menu::publish({command("Run", second), role(MenuRole::Undo, undo)});
        EXPECT_EQ(menus.app_menus.size(), 1u);
        menu::dispatch_action(first);
        EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
        // The current model keeps the id the native menu knows, not the one just published.
        EXPECT_EQ(menu::current_model()[0].item()->action, first);

        const auto third = menu::register_handler([] {});
        // A changed title is a changed shape, so the toolkit gets a second menu and the replaced
        // handler is dropped. The undo handler has left the bar too, but it is still set as the
        // standard command.
        menu::publish({command("Run now", third)});
        EXPECT_EQ(menus.app_menus.size(), 2u);
        EXPECT_FALSE(menu::action_handler(first));
        EXPECT_TRUE(menu::action_handler(undo));
        EXPECT_TRUE(menu::action_handler(third));

        // An unchanged model is not sent again.
        menu::republish();
        EXPECT_EQ(menus.app_menus.size(), 2u);
    });
}

TEST(MenuBar, RepublishBeforeAnyPublicationDoesNothing) {
    with_menu_tree([](RecordingTree::Menus& menus, Owner) {
        menu::republish();
        EXPECT_TRUE(menus.app_menus.empty());
    });
}

TEST(MenuBar, ComposesStandardMenusAroundTheApplications) {
    with_menu_tree([](RecordingTree::Menus&, Owner) {
        const auto file = localization::localize("kuv_file");
        const auto edit = localization::localize("kuv_edit");
        const auto view = localization::localize("kuv_view");
        const auto help = localization::localize("kuv_help");

        // The ampersand and blanks do not keep this menu from taking the place of the standard
        // edit menu. It keeps its own title and its single entry, and Go lands between the view
        // and help menus.
        const auto bar = menu::native_menu_model(1, {Submenu{"Go", {}, {}}, Submenu{" &" + edit + " ", {command("Mine", 0)}, {}}});
        EXPECT_EQ(titles(bar), (std::vector<std::string>{" &" + edit + " ", view, "Go", help}));
        EXPECT_EQ(bar[0].submenu()->entries.size(), 1u);

        // An explicit StandardMenu decides the place whatever the title says. Two menus may claim
        // the same place; H1 and H2 both stay, in the order given.
        const auto overridden = menu::native_menu_model(
            1, {Submenu{"Go", {}, {}}, Submenu{"Mine", {}, StandardMenu::Edit}, Submenu{"H1", {}, StandardMenu::Help},
                Submenu{"H2", {}, StandardMenu::Help}, Submenu{"W", {}, StandardMenu::Window}});
        EXPECT_EQ(titles(overridden), (std::vector<std::string>{"Mine", view, "Go", "H1", "H2", "W"}));

        const auto layout0 = menu::native_menu_model(0, {});
        EXPECT_EQ(titles(layout0), (std::vector<std::string>{edit, view, help}));  // Window has no built-in menu
        EXPECT_TRUE(layout0.back().submenu()->entries.empty());

        // Layout 1 puts About into the help menu, which layout 0 leaves empty.
        const auto layout1 = menu::native_menu_model(1, {});
        ASSERT_EQ(layout1.back().submenu()->entries.size(), 1u);
        EXPECT_EQ(layout1.back().submenu()->entries[0].item()->role, MenuRole::About);
        // The update item appears only once its command is set, so help grows from one entry to
        // two.
        menu::set_standard_command(menu::StandardCommand::CheckForUpdates, 9);
        const auto with_updates = menu::native_menu_model(2, {});
        EXPECT_EQ(with_updates.back().submenu()->entries.size(), 2u);
        EXPECT_EQ(with_updates.size(), 3u);  // Extra has no built-in menu
    });
}

TEST(MenuBar, TitlesMatchWithoutAmpersandsBlanksOrCase) {
    EXPECT_TRUE(menu::titles_match("&Edit ", "edit"));
    // Case is ignored for letters beyond ASCII as well.
    EXPECT_TRUE(menu::titles_match(" ÄNDERN", "ändern"));
    // The whole title has to match; a shared beginning is not enough.
    EXPECT_FALSE(menu::titles_match("Edit", "Edits"));
}

} // namespace
} // namespace kuv
