/*
 * Checks how menu descriptions turn into menu models and how an installed menu is published again.
 * The first tests call the conversion directly and compare rows, with a registrar that either
 * stores handlers for real or returns a fixed id. The later ones install a source into the
 * fixture's slot, change a signal or the locale, drain the effects and look at what the publisher
 * recorded. Draining has to come before the checks, because a change publishes nothing until its
 * effect has run.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/pieces/menu_items.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/window/edit_commands.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class MenuItemsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Expected titles such as "Copy" and "Cancel" are English, and one test switches to "de",
        // so every test sets the locale again.
        localization::set_locale("en");
    }
    void TearDown() override {
        // The installation's publisher writes into this fixture, so it ends before the base
        // teardown. The slot is empty in tests that install nothing or have already disposed of
        // it.
        if (slot) dispose_owner(*slot);
        CoreTest::TearDown();
    }

    // Appends each model, so the size of published counts the runs. The callback holds this and
    // must not outlive the fixture.
    MenuPublisher collect() {
        return [this](MenuModel model) { published.push_back(std::move(model)); };
    }

    // Owns the current installation; installing on it again replaces the earlier one.
    std::optional<Owner> slot;
    std::vector<MenuModel> published;
};

TEST_F(MenuItemsTest, DescriptionsBecomeModelRowsWithRegisteredActions) {
    int chosen = 0;
    auto editable = create_signal(owner, false);
    std::vector<PieceMenuItem> items{
        PieceMenuItem::group("File", {PieceMenuItem::command("New Task", [&] { ++chosen; })
                                          .shortcut({.key = "n", .primary = true}),
                                      PieceMenuItem::separator(), PieceMenuItem::command("Close", {})}),
    };
    items.push_back(PieceMenuItem::command("Rename", [] {}));
    // The signal holds false, so the row must come out disabled.
    items.back().enabled = [editable] { return editable.get(); };
    items.back().checked = std::make_shared<const std::function<bool()>>([] { return true; });

    // Uses the real handler registry, so that dispatch_action below can find the handler by the id
    // in the row.
    const MenuModel model = menu_entries_from_items(items, [](menu::ActionHandler handler) {
        return menu::register_handler(std::move(handler));
    });
    ASSERT_EQ(model.size(), 2U);
    const Submenu* file = model[0].submenu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title, "File");
    ASSERT_EQ(file->entries.size(), 3U);
    const MenuItem* new_task = file->entries[0].item();
    EXPECT_EQ(new_task->title, "New Task");
    EXPECT_EQ(new_task->shortcut, (Shortcut{"n", true, false, false, false}));
    EXPECT_NE(new_task->action, 0U);
    EXPECT_TRUE(std::holds_alternative<MenuSeparator>(file->entries[1].value));
    const MenuItem* rename = model[1].item();
    EXPECT_FALSE(rename->enabled);
    EXPECT_EQ(rename->check_state, true);

    menu::dispatch_action(new_task->action);
    EXPECT_EQ(chosen, 1);
}

TEST_F(MenuItemsTest, StandardCommandsGetTheirRolesTitleShortcutAndAction) {
    const std::uint64_t copy = standard_edit_action(EditCommand::Copy);
    // A fixed id shows which rows went through the registrar: a plain Copy must carry the standard
    // edit action instead.
    const std::uint64_t own_action = 1000001;
    const MenuRegistrar registrar = [own_action](menu::ActionHandler) { return own_action; };

    struct Case {
        std::string name;
        PieceMenuItem item;
        MenuItem expected;
    };
    const auto expected = [](std::string title, std::optional<Shortcut> shortcut, std::uint64_t action, MenuRole role,
                             bool enabled = true) {
        MenuItem row;
        row.title = std::move(title);
        row.shortcut = std::move(shortcut);
        row.action = action;
        row.role = role;
        row.enabled = enabled;
        return row;
    };
    const Shortcut primary_c{"c", true, false, false, false};
    const Shortcut primary_shift_c{"c", true, true, false, false};
    std::vector<Case> cases;
    cases.push_back({"bare copy", PieceMenuItem::standard_command(MenuRole::Copy),
                     expected("Copy", primary_c, copy, MenuRole::Copy)});
    cases.push_back({"own shortcut wins",
                     PieceMenuItem::standard_command(MenuRole::Copy).shortcut({.key = "c", .primary = true, .shift = true}),
                     expected("Copy", primary_shift_c, copy, MenuRole::Copy)});
    // With its own action the row loses primary+C and takes 1000001 from the registrar, but keeps
    // its title and role.
    cases.push_back({"own action keeps no default but the title",
                     PieceMenuItem::standard_command(MenuRole::Copy).action([] {}),
                     expected("Copy", std::nullopt, own_action, MenuRole::Copy)});
    // Only the title is replaced; the shortcut and the history action still come from the role.
    cases.push_back({"own title", [] {
                         PieceMenuItem item = PieceMenuItem::standard_command(MenuRole::Redo);
                         item.title = "Do Again";
                         return item;
                     }(),
                     expected("Do Again", Shortcut{"z", true, true, false, false}, standard_history_action(HistoryCommand::Redo), MenuRole::Redo)});
    // Action 0 comes with a disabled row here, while Quit below also has action 0 but stays
    // enabled.
    cases.push_back({"new window without the application's command",
                     PieceMenuItem::standard_command(MenuRole::NewWindow),
                     expected("New Window", Shortcut{"n", true, false, false, false}, 0, MenuRole::NewWindow, false)});
    cases.push_back({"a role without defaults", PieceMenuItem::standard_command(MenuRole::Quit),
                     expected("Quit", std::nullopt, 0, MenuRole::Quit)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuModel model = menu_entries_from_items({c.item}, registrar);
        ASSERT_EQ(model.size(), 1U);
        ASSERT_NE(model[0].item(), nullptr);
        EXPECT_EQ(*model[0].item(), c.expected);
    }

    // The empty group title stays empty, yet the Paste item nested inside still gets its title
    // from the role.
    const MenuModel submenu =
        menu_entries_from_items({PieceMenuItem::group("", {PieceMenuItem::separator(), PieceMenuItem::standard_command(MenuRole::Paste)})},
                                registrar);
    EXPECT_EQ(submenu[0].submenu()->title, "") << "role defaults are for items only";
    EXPECT_TRUE(std::holds_alternative<MenuSeparator>(submenu[0].submenu()->entries[0].value));
    EXPECT_EQ(submenu[0].submenu()->entries[1].item()->title, "Paste");
}

TEST_F(MenuItemsTest, InstallingAgainOnTheSlotEndsTheFirstInstallation) {
    auto first = create_signal(owner, std::string("one"));
    install_menus(slot, MenuSource([first] { return std::vector{PieceMenuItem::group(first.get(), {})}; }), collect());
    install_menus(slot, std::vector{PieceMenuItem::group("two", {})}, collect());
    // Were the first installation still alive, this change would publish a third model and put
    // "changed" last.
    first.set("changed");
    drain_effects();
    ASSERT_EQ(published.size(), 2U);
    EXPECT_EQ(published.back()[0].submenu()->title, "two");
}

TEST_F(MenuItemsTest, AChangeOfLocaleRepublishesTheTitles) {
    // The title is looked up inside the source, so each run uses the locale of that moment.
    install_menus(slot, MenuSource([] { return std::vector{PieceMenuItem::group(localization::localize("kuv_cancel"), {})}; }),
                  collect());
    localization::set_locale("de");
    drain_effects();
    ASSERT_EQ(published.size(), 2U);
    EXPECT_EQ(published[0][0].submenu()->title, "Cancel");
    EXPECT_NE(published[1][0].submenu()->title, "Cancel");
}

TEST_F(MenuItemsTest, AThousandReRunsLeaveOnlyTheLastRunsHandlers) {
    auto revision = create_signal(owner, 0);
    install_menus(slot, MenuSource([revision] {
                      return std::vector{PieceMenuItem::command("Item " + std::to_string(revision.get()), [] {})};
                  }),
                  collect());
    // Draining on every pass gives each value its own run: one at installation plus 1000 here
    // makes 1001 models.
    for (int i = 1; i <= 1000; ++i) {
        revision.set(i);
        drain_effects();
    }
    ASSERT_EQ(published.size(), 1001U);
    // Counts the published ids that still resolve to a handler; each run must drop those of the
    // run before.
    std::size_t live = 0;
    for (const MenuModel& model : published) {
        if (menu::action_handler(model[0].item()->action)) ++live;
    }
    EXPECT_EQ(live, 1U);
    EXPECT_NE(menu::action_handler(published.back()[0].item()->action), nullptr);

    // The exchange empties the slot first, so TearDown does not dispose of the same owner twice.
    dispose_owner(*std::exchange(slot, std::nullopt));
    EXPECT_EQ(menu::action_handler(published.back()[0].item()->action), nullptr);
}

} // namespace
} // namespace kuv::testing
