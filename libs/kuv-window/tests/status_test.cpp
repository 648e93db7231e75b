// Each scenario runs on a fresh thread: the status item's state is per
// thread and starts at auto with no item.
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/app_config.hpp>
#include <kuv/window/status.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// Whether the menu has entries decides if the item is wanted in Auto mode. The action number is
// arbitrary, as it is only compared and never run.
StatusItemSpec item_with_menu(bool has_entries) {
    StatusItemSpec item;
    item.id = "planner";
    item.title = "Planner";
    if (has_entries) {
        MenuItem open;
        open.title = "Open";
        open.action = 7;
        item.menu = {open};
    }
    return item;
}

TEST(Status, RefreshHandsOnlyAWantedItemToTheTree) {
    struct Case {
        StatusMode mode;
        bool menu;
        bool wanted;
    };
    // Auto follows the menu, while On and Off override it: On wants an item without entries, Off
    // refuses one that has them.
    for (const Case c : {Case{StatusMode::Auto, false, false}, Case{StatusMode::Auto, true, true},
                         Case{StatusMode::On, false, true}, Case{StatusMode::Off, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << ", menu " << c.menu);
        with_fresh_core([&](FreshCore& core) {
            // Neither setter sends anything before the first refresh, so the single request
            // expected below comes from refresh() alone.
            status::set_mode(c.mode);
            status::set_item(item_with_menu(c.menu));
            EXPECT_EQ(status::wanted(), c.wanted);
            status::refresh();
            EXPECT_EQ(core.record->status_item_requests, c.wanted ? std::vector<bool>{true} : std::vector<bool>{})
                << "off or unwanted sends nothing, not even a hide";
            const auto expected_items = c.wanted ? std::vector<std::vector<StatusItemSpec>>{{item_with_menu(c.menu)}}
                                                 : std::vector<std::vector<StatusItemSpec>>{};
            EXPECT_EQ(core.record->status_item_updates, expected_items) << "the item itself reaches the toolkit";
            EXPECT_EQ(status::shown(), c.wanted);
        });
    }
}

TEST(Status, AnUnnamedItemTakesTheApplicationsName) {
    with_fresh_core([](FreshCore& core) {
        AppConfig config;
        config.title = "Ostrel";
        windows::set_app_config(config);
        // No item is set in this test. It would not be wanted in Auto mode for lack of a menu, so
        // On is needed for refresh() to send it.
        status::set_mode(StatusMode::On);
        status::refresh();
        ASSERT_EQ(core.record->status_item_updates.size(), 1u);
        ASSERT_EQ(core.record->status_item_updates[0].size(), 1u);
        // The id falls back to a fixed word and the title to the one in the application's
        // configuration.
        EXPECT_EQ(core.record->status_item_updates[0][0].id, "app");
        EXPECT_EQ(core.record->status_item_updates[0][0].title, "Ostrel");
    });
}

// After launch the item follows each change at once, and leaves the
// desktop when it is no longer wanted.
TEST(Status, ChangesAfterLaunchReachTheDesktopAtOnce) {
    with_fresh_core([](FreshCore& core) {
        status::set_item(item_with_menu(false));
        EXPECT_TRUE(core.record->status_item_updates.empty()) << "before launch the mount step shows it";
        // This first refresh counts as the launch even though it shows nothing; from here on the
        // setters send changes by themselves.
        status::refresh();
        EXPECT_TRUE(core.record->status_item_requests.empty()) << "an item without a menu is not wanted";

        // Gaining a menu makes the item wanted in Auto mode, so it is sent and shown without
        // another refresh.
        status::set_item(item_with_menu(true));
        EXPECT_EQ(core.record->status_item_updates, (std::vector<std::vector<StatusItemSpec>>{{item_with_menu(true)}}));
        EXPECT_EQ(core.record->status_item_requests, std::vector<bool>{true});
        EXPECT_TRUE(status::shown());

        status::set_mode(StatusMode::Off);
        // The hide is sent because the item was on the desktop; an item that was never shown gets
        // none.
        EXPECT_EQ(core.record->status_item_requests, (std::vector<bool>{true, false})) << "taken off the desktop";
        EXPECT_FALSE(status::shown());

        // The item set earlier is kept through Off, so switching the mode back is enough to show
        // it.
        status::set_mode(StatusMode::On);
        EXPECT_EQ(core.record->status_item_requests, (std::vector<bool>{true, false, true}));
        EXPECT_TRUE(status::shown());
    });
}

// A desktop without a tray shows no item: nothing would be left to reach
// the application by once its windows are closed.
TEST(Status, AnItemTheDesktopDoesNotShowIsNotShown) {
    with_fresh_core([](FreshCore& core) {
        // Has to be set before the refresh, which is when the desktop is asked to show the item.
        core.record->desktop_shows_status_items = false;
        status::set_mode(StatusMode::On);
        status::refresh();
        // The request still goes out. Only shown() follows what the desktop did, while wanted()
        // keeps to the mode and the menu.
        EXPECT_EQ(core.record->status_item_requests, std::vector<bool>{true});
        EXPECT_FALSE(status::shown());
        EXPECT_TRUE(status::wanted());
    });
}

} // namespace
} // namespace kuv
