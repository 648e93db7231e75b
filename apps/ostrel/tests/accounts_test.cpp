// The server account actions that refuse before any request is sent: bad
// inputs, a sync or connection already running, a store that cannot save.
#include "manual_day_clock.hpp"
#include "support/planner.hpp"
#include "support/test_loop.hpp"

#include <ostrel/accounts/accounts.hpp>
#include <ostrel/planner_catalog.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using testing::Planner;
using testing::TestLoop;
using fixtures::local_time;
using fixtures::ManualDayClock;
using namespace std::chrono_literals;

// These tests call the account actions and the periodic sync directly on a Scene loaded from a
// Planner's store, then read the scene's signals to see what changed. Most run through `scenario`,
// which gives each body a new store and scene. The last one builds its own scene, because it needs
// a test loop and a clock it can move. A refusal is judged by the status text it leaves and by the
// state it leaves alone.
const std::string url = "https://dav.example.org/me/";

// Each scenario on a thread of its own: the reactive runtime, the localizer
// and the task table start empty.
template <class F>
void scenario(F&& body) {
    // The catalog is installed first because the tests compare English status texts. `planner` is
    // declared before `scene`, so the store outlives the scene loaded from it. If loading fails,
    // ASSERT_TRUE returns from this lambda and `body` never runs.
    kuv::testing::on_fresh_thread([&] {
        kuv::localization::install_app_catalogs("en", planner_catalog());
        Planner planner;
        auto scene = Scene::load(planner.store());
        ASSERT_TRUE(scene);
        body(planner, *scene);
    });
}

TEST(ServerUrlCheck, RefusesMissingCredentialsAndUnacceptableAddresses) {
    scenario([](Planner&, Scene& scene) {
        const std::string credentials = "Enter a username and app password to connect this server.";
        const std::string hint = "Enter a valid HTTPS WebDAV collection URL.";
        struct Case {
            std::string url;
            std::string user;
            std::string password;
            std::string status;
        };
        // Each case has one thing wrong, so the expected message can have only one cause. A user
        // name of three spaces counts as missing, and an empty address gets the address hint
        // rather than the credentials message.
        const std::vector<Case> cases = {
            {url, "   ", "secret", credentials},
            {url, "me", "", credentials},
            {"http://dav.example.org/me/", "me", "secret", hint},
            {"", "me", "secret", hint},
            {"ftp://dav.example.org/", "me", "secret", hint},
        };
        for (const auto& refused : cases) {
            SCOPED_TRACE(refused.url + " / " + refused.user + " / " + refused.password);
            // Cases share messages, so without this reset the text left by one case could satisfy
            // the next.
            scene.sync_status.set("");
            EXPECT_FALSE(server_url_check(scene, refused.url, refused.user, kuv::Secret::from_text(refused.password)));
            EXPECT_EQ(scene.sync_status.get_untracked(), refused.status);
            EXPECT_FALSE(scene.syncing.get_untracked());
        }
    });
}

TEST(ServerAccounts, NothingStartsWhileASyncRunsOrWithoutServers) {
    scenario([](Planner& planner, Scene& scene) {
        start_sync(scene);
        EXPECT_EQ(scene.sync_status.get_untracked(), "") << "no server: no sync";
        EXPECT_FALSE(scene.syncing.get_untracked());

        // With a server and its password in place, the running sync is the only reason left to
        // refuse.
        scene.servers.set({{url, "me"}});
        scene.credentials.set({{{url, "me"}, kuv::Secret::from_text("pw")}});
        scene.syncing.set(true);
        scene.sync_wanted.set(true);
        // A marker text: an action that reported anything while refusing would overwrite it.
        scene.sync_status.set("busy");
        start_sync(scene);
        EXPECT_FALSE(server_url_check(scene, url, "me", kuv::Secret::from_text("pw")));
        remove_server(scene, url, "me");
        EXPECT_EQ(scene.sync_status.get_untracked(), "busy");
        EXPECT_TRUE(scene.sync_wanted.get_untracked()) << "stays set for a later sync";
        EXPECT_EQ(scene.servers.get_untracked().size(), 1u);
        EXPECT_EQ(scene.credentials.get_untracked().size(), 1u);
        EXPECT_TRUE(planner.receipts(url).empty());
    });
}

TEST(ServerAccounts, RemovalThatCannotUpdateTheStoreChangesNothing) {
    scenario([](Planner& planner, Scene& scene) {
        scene.servers.set({{url, "me"}});
        scene.credentials.set({{{url, "me"}, kuv::Secret::from_text("pw")}});
        {
            // The inner block releases the driver before the removal needs the store.
            auto driver = planner.store().container->driver();
            // Without its table the server's removal cannot be saved, so the lists in memory must
            // keep their entries too.
            ASSERT_TRUE((*driver)->execute_batch("DROP TABLE planner_server"));
        }
        remove_server(scene, url, "me");
        EXPECT_EQ(scene.sync_status.get_untracked(), "Couldn’t open or update the planner database.");
        EXPECT_EQ(scene.servers.get_untracked(), (std::vector<ServerEntry>{{url, "me"}}));
        EXPECT_EQ(scene.credentials.get_untracked().size(), 1u);
    });
}

// The periodic tick reads the date from the scene's day clock, the one source
// of `today`: a clock that says another day than the machine's is believed,
// and a new date shows at the next tick, every five seconds.
TEST(PeriodicSync, WritesTheClocksDateAtEachTick) {
    kuv::testing::on_fresh_thread([] {
        TestLoop::install();
        Planner planner;
        // The test keeps its own pointer to the clock the scene reads, so it can move the date
        // under a loaded scene.
        const auto clock = std::make_shared<ManualDayClock>(local_time(std::chrono::year(2025) / 3 / 10, 23h, 59min));
        auto scene = Scene::load(planner.store(), clock);
        ASSERT_TRUE(scene);
        const auto task = start_auto_sync(*scene);
        EXPECT_EQ(scene->today.get_untracked(), "2025-03-10");

        clock->jump_to(local_time(std::chrono::year(2025) / 3 / 11, 0h, 1min));
        // Moving the clock alone changes nothing: `today` is still the old date at 4999 ms and
        // changes with the one millisecond that completes 5000.
        TestLoop::advance(4999);
        EXPECT_EQ(scene->today.get_untracked(), "2025-03-10") << "not before the tick";
        TestLoop::advance(1);
        EXPECT_EQ(scene->today.get_untracked(), "2025-03-11");

        clock->jump_to(local_time(std::chrono::year(2025) / 3 / 12, 0h, 1min));
        // A second full period shows that the tick repeats, which a single timer would not.
        TestLoop::advance(5000);
        EXPECT_EQ(scene->today.get_untracked(), "2025-03-12");
        // The task was started on `*scene`, so it is cancelled while that scene still exists.
        kuv::task::cancel(task);
    });
}

} // namespace
} // namespace ostrel
