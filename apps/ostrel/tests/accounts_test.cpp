// The server account actions that refuse before any request is sent: bad
// inputs, a sync or connection already running, a store that cannot save.
#include "support/planner.hpp"

#include <ostrel/accounts/accounts.hpp>
#include <ostrel/planner_catalog.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using testing::Planner;

const std::string url = "https://dav.example.org/me/";

// Each scenario on a thread of its own: the reactive runtime, the localizer
// and the task table start empty.
template <class F>
void scenario(F&& body) {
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
        const std::vector<Case> cases = {
            {url, "   ", "secret", credentials},
            {url, "me", "", credentials},
            {"http://dav.example.org/me/", "me", "secret", hint},
            {"", "me", "secret", hint},
            {"ftp://dav.example.org/", "me", "secret", hint},
        };
        for (const auto& refused : cases) {
            SCOPED_TRACE(refused.url + " / " + refused.user + " / " + refused.password);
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

        scene.servers.set({{url, "me"}});
        scene.credentials.set({{{url, "me"}, kuv::Secret::from_text("pw")}});
        scene.syncing.set(true);
        scene.changed.set(true);
        scene.sync_status.set("busy");
        start_sync(scene);
        EXPECT_FALSE(server_url_check(scene, url, "me", kuv::Secret::from_text("pw")));
        remove_server(scene, url, "me");
        EXPECT_EQ(scene.sync_status.get_untracked(), "busy");
        EXPECT_TRUE(scene.changed.get_untracked()) << "stays set for a later sync";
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
            auto driver = planner.store().container->driver();
            ASSERT_TRUE((*driver)->execute_batch("DROP TABLE planner_server"));
        }
        remove_server(scene, url, "me");
        EXPECT_EQ(scene.sync_status.get_untracked(), "Couldn’t open or update the planner database.");
        EXPECT_EQ(scene.servers.get_untracked(), (std::vector<ServerEntry>{{url, "me"}}));
        EXPECT_EQ(scene.credentials.get_untracked().size(), 1u);
    });
}

} // namespace
} // namespace ostrel
