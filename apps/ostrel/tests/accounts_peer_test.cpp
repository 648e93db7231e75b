// Server accounts against real servers over TLS and a real keyring: a
// connection stores the password in the keychain and syncs; refused
// connections store nothing; sync now finds the password in the keychain;
// a disconnect forgets receipts, row and password; the periodic sync.
#include "support/planner.hpp"
#include "support/test_loop.hpp"
#include "support/trusted_authority.hpp"

#include <ostrel/accounts/accounts.hpp>
#include <ostrel/planner_catalog.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/part-keychain/keychain.hpp>
#include <kuv/part-keychain/testing/secret_service.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/calendar.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/loopback_port.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using kuv::keychain::Keychain;
using kuv::keychain::KeychainError;
using kuv::keychain::KeychainResult;
using kuv::webdav::testing::DavServer;
using kuv::webdav::testing::ServerKind;
using testing::Planner;
using testing::TestLoop;

const std::string up_to_date = "Up to date";

kuv::Secret planner_password() { return kuv::Secret::from_text(testing::planner_user.password); }

KeychainResult look_up(const std::string& url, const std::string& user) {
    auto lookup = Keychain::lookup_async(kuv::keychain::keychain_account(url, user), "test");
    kuv::async::ThreadParker parker;
    for (;;) {
        auto polled = lookup.poll(parker.waker());
        if (auto* result = std::get_if<KeychainResult>(&polled)) return std::move(*result);
        if (std::holds_alternative<kuv::async::Closed>(polled)) throw std::runtime_error("lookup closed");
        parker.park();
    }
}

// Waits until neither a sync nor a connection runs.
bool settle(const Scene& scene) {
    return TestLoop::run_until([&] { return !scene.syncing.get_untracked(); });
}

std::string status(const Scene& scene) { return scene.sync_status.get_untracked(); }

class AccountsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestLoop::install(); }

    // Each scenario on a thread of its own: the reactive runtime, the
    // localizer and the task table start empty.
    template <class F>
    void scenario(F&& body) {
        kuv::testing::on_fresh_thread([&] {
            kuv::localization::install_app_catalogs("en", planner_catalog());
            body();
        });
    }

    // A scene of the planner as the window loads it: documents and servers from the store.
    Scene scene_of(Planner& planner) {
        auto scene = Scene::load(planner.store());
        if (!scene) throw std::runtime_error(scene.error().to_string());
        return std::move(*scene);
    }

    // Connects through the connect action and waits for the first sync.
    void connect(Scene& scene, const DavServer& to) {
        ASSERT_TRUE(server_url_check(scene, " " + to.base_url() + " ", " planner ", planner_password()));
        EXPECT_EQ(status(scene), "Checking server permissions…");
        ASSERT_TRUE(TestLoop::run_until([&] { return status(scene) == up_to_date; })) << status(scene);
    }

    kuv::keychain::testing::SecretService keyring;
    DavServer server{ServerKind::Lighttpd, testing::tls_server()};
};

TEST_F(AccountsPeer, ConnectKeepsThePasswordInTheKeychainAndSyncs) {
    scenario([&] {
        Planner planner;
        const auto first = planner.create("First");
        const auto second = planner.create("Second");
        auto scene = scene_of(planner);
        connect(scene, server);

        const auto url = server.base_url();
        EXPECT_EQ(scene.servers.get_untracked(), (std::vector<ServerEntry>{{url, "planner"}}));
        EXPECT_EQ(look_up(url, "planner")->as_text(), testing::planner_user.password);
        EXPECT_EQ(scene.credentials.get_untracked().at({url, "planner"}).as_text(), testing::planner_user.password);
        EXPECT_EQ(planner.receipts(url).size(), 2u);
        EXPECT_FALSE(scene.syncing.get_untracked());

        // A later start of the planner has no cached password: sync now asks the keychain.
        auto later = scene_of(planner);
        planner.edit(first.id, "body", "after the restart");
        start_sync(later);
        EXPECT_EQ(status(later), "Syncing…");
        ASSERT_TRUE(settle(later));
        EXPECT_EQ(status(later), up_to_date);
        EXPECT_TRUE(later.credentials.get_untracked().empty()) << "a password from the keychain is not cached";
        EXPECT_EQ(planner.receipts(url).size(), 2u);
        EXPECT_TRUE(planner.receipts(url).contains(second.id));
    });
}

TEST_F(AccountsPeer, RefusedConnectionsStoreNothing) {
    // lighttpd may close a TLS connection on a refused request before the
    // client has read the 401 (about one exchange in five): Apache answers it.
    DavServer with_user{ServerKind::Apache, testing::tls_server()};
    DavServer without_conditional_writes{ServerKind::Nginx, {.authority = &testing::trusted_authority(), .user = {}}};
    const auto unreachable = fmt::format("https://127.0.0.1:{}/dav/", kuv::testing::free_loopback_port());
    struct Case {
        std::string name;
        std::string url;
        std::string password;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"wrong password", with_user.base_url(), "not the password",
         "The server refused access. Check the username, app password, and collection permissions."},
        {"no conditional writes", without_conditional_writes.base_url(), testing::planner_user.password,
         "The server must support WebDAV, strong ETags, and conditional writes."},
        {"unreachable", unreachable, testing::planner_user.password,
         "The server is unavailable. Local changes are saved and sync will retry."},
    };
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        for (const auto& refused : cases) {
            SCOPED_TRACE(refused.name);
            ASSERT_TRUE(server_url_check(scene, refused.url, "planner", kuv::Secret::from_text(refused.password)));
            ASSERT_TRUE(settle(scene));
            EXPECT_EQ(status(scene), refused.status);
            EXPECT_TRUE(scene.servers.get_untracked().empty());
            EXPECT_TRUE(scene.credentials.get_untracked().empty());
            EXPECT_TRUE(load_servers(*planner.store().container)->empty());
            EXPECT_EQ(look_up(refused.url, "planner").error().kind, KeychainError::Kind::NotFound);
        }
    });
}

TEST_F(AccountsPeer, DisconnectForgetsReceiptsRowAndPasswordButKeepsTheDocuments) {
    scenario([&] {
        Planner planner;
        const auto kept = planner.create("Kept");
        auto scene = scene_of(planner);
        connect(scene, server);
        const auto url = server.base_url();
        ASSERT_EQ(planner.receipts(url).size(), 1u);

        remove_server(scene, url, "planner");
        EXPECT_EQ(status(scene), "Disconnected. Your planner is still on this device.");
        EXPECT_TRUE(scene.servers.get_untracked().empty());
        EXPECT_TRUE(scene.credentials.get_untracked().empty());
        EXPECT_TRUE(load_servers(*planner.store().container)->empty());
        EXPECT_TRUE(planner.receipts(url).empty());
        EXPECT_EQ(look_up(url, "planner").error().kind, KeychainError::Kind::NotFound);
        EXPECT_TRUE(planner.documents().contains(kept.id));

        // A keychain entry already gone does not stop a removal.
        {
            auto driver = planner.store().container->driver();
            ASSERT_TRUE(set_server(**driver, url, std::string("planner")));
        }
        scene.servers.set(*load_servers(*planner.store().container));
        remove_server(scene, url, "planner");
        EXPECT_EQ(status(scene), "Disconnected. Your planner is still on this device.");
        EXPECT_TRUE(scene.servers.get_untracked().empty());
    });
}

TEST_F(AccountsPeer, ServerWithoutAPasswordAnywhereIsACredentialsProblem) {
    scenario([&] {
        Planner planner;
        const auto url = server.base_url();
        {
            auto driver = planner.store().container->driver();
            ASSERT_TRUE(set_server(**driver, url, std::string("planner")));
        }
        auto scene = scene_of(planner);
        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        EXPECT_EQ(status(scene), "\u2068" + url + "\u2069 — \u2068Enter a username and app password to connect this server.\u2069");
    });
}

TEST_F(AccountsPeer, SeveralServersAreSweptTwiceAndTheLastProblemIsShown) {
    DavServer other{ServerKind::Apache, testing::tls_server()};
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        connect(scene, server);
        connect(scene, other);
        const auto servers = scene.servers.get_untracked();
        ASSERT_EQ(servers.size(), 2u);

        // A document that only the later server has reaches the earlier one in the second sweep.
        Planner elsewhere;
        const auto from_elsewhere = elsewhere.create("From elsewhere");
        auto later = kuv::sync::build_remote_store(servers[1].first, "planner", planner_password());
        ASSERT_TRUE(later);
        ASSERT_EQ(kuv::async::block_on(sync_pass(**later, elsewhere.store(), elsewhere.sink()).boxed()), std::nullopt);

        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        EXPECT_EQ(status(scene), up_to_date);
        EXPECT_TRUE(planner.documents().contains(from_elsewhere.id));
        EXPECT_TRUE(planner.receipts(servers[0].first).contains(from_elsewhere.id));
        EXPECT_TRUE(planner.receipts(servers[1].first).contains(from_elsewhere.id));

        // One server stops answering: the status names it, the other is still synced.
        const bool first_is_other = servers[0].first == other.base_url();
        (first_is_other ? other : server).stop();
        const auto edited = planner.create("While one is down");
        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        EXPECT_EQ(status(scene), "\u2068" + servers[0].first +
                                     "\u2069 — \u2068The server is unavailable. Local changes are saved and sync will retry.\u2069");
        EXPECT_TRUE(planner.receipts(servers[1].first).contains(edited.id));
        EXPECT_FALSE(planner.receipts(servers[0].first).contains(edited.id));
    });
}

TEST_F(AccountsPeer, ClosingTheWindowDuringASyncEndsItQuietly) {
    scenario([&] {
        Planner planner;
        auto connected = scene_of(planner);
        connect(connected, server);
        const auto url = server.base_url();
        const auto written = planner.create("Written after the window closed");

        const auto window = kuv::create_owner();
        auto scene = kuv::with_owner(window, [&] { return scene_of(planner); });
        scene.credentials.set(connected.credentials.get_untracked());
        start_sync(scene);
        const auto periodic = start_auto_sync(scene);
        kuv::dispose_owner(window);

        // The pass that was under way finishes its document; nothing reads the scene that went.
        ASSERT_TRUE(TestLoop::run_until([&] { return planner.receipts(url).contains(written.id); }));
        TestLoop::advance(5000);
        EXPECT_FALSE(kuv::task::is_live(periodic));
    });
}

TEST_F(AccountsPeer, PeriodicSyncRunsAtOnceAfterEditsAndEveryTwelfthTick) {
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        connect(scene, server);
        const auto url = server.base_url();
        scene.today.set("");

        const auto task = start_auto_sync(scene);
        EXPECT_TRUE(scene.syncing.get_untracked()) << "a sync starts when the window opens";
        ASSERT_TRUE(settle(scene));

        // An edit made while a sync runs waits for the first tick after that sync. (A tick
        // runs before anything the sync awaits, so the sync still runs at the first one.)
        start_sync(scene);
        const auto typed = planner.create("Typed while syncing");
        scene.changed.set(true);
        TestLoop::advance(5000);
        EXPECT_TRUE(scene.changed.get_untracked());
        ASSERT_TRUE(settle(scene));
        TestLoop::advance(5000);
        EXPECT_FALSE(scene.changed.get_untracked()) << "the tick started a sync";
        ASSERT_TRUE(settle(scene));
        EXPECT_TRUE(planner.receipts(url).contains(typed.id));
        EXPECT_EQ(scene.today.get_untracked(), kuv::CalendarDate::today().to_string());

        // Without edits, the twelfth tick syncs (two ticks have passed). A sync that
        // starts writes its status, so an empty status means none started.
        const auto quiet = planner.create("Synced on the minute");
        scene.sync_status.set("");
        for (int tick = 3; tick < 12; ++tick) {
            TestLoop::advance(5000);
            EXPECT_EQ(status(scene), "") << "tick " << tick;
        }
        TestLoop::advance(5000);
        EXPECT_NE(status(scene), "");
        ASSERT_TRUE(settle(scene));
        EXPECT_TRUE(planner.receipts(url).contains(quiet.id));
        kuv::task::cancel(task);
    });
}

} // namespace
} // namespace ostrel
