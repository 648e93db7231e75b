// Server accounts against real servers over TLS and a real keyring: a
// connection stores the password in the keychain and syncs; refused
// connections store nothing and promise no retry; a server keeps one user's
// password; sync now finds the password in the keychain;
// a disconnect forgets receipts, row and password; the periodic sync.
#include "support/planner.hpp"
#include "support/test_loop.hpp"
#include "support/trusted_authority.hpp"

#include <ostrel/accounts/accounts.hpp>
#include <ostrel/planner_catalog.hpp>
#include <ostrel/views/servers_page.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>
#include <kuv/part-keychain/keychain.hpp>
#include <kuv/part-keychain/testing/secret_service.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/calendar.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/loopback_port.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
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

// Every wait for a finished sync compares the status with this exact English text, so it has to
// match what the catalog yields for "en".
const std::string up_to_date = "Up to date";

kuv::Secret planner_password() { return kuv::Secret::from_text(testing::planner_user.password); }

// Runs the asynchronous lookup to its end on the calling thread. The result comes back whole,
// error included, so a test can tell a missing entry (NotFound) from a keyring that failed in some
// other way.
KeychainResult look_up(const std::string& url, const std::string& user) {
    auto lookup = Keychain::lookup_async(kuv::keychain::keychain_account(url, user), "test");
    kuv::async::ThreadParker parker;
    for (;;) {
        auto polled = lookup.poll(parker.waker());
        if (auto* result = std::get_if<KeychainResult>(&polled)) return std::move(*result);
        // A lookup that closes without a result would never become ready, so the loop has to stop
        // here instead of parking again.
        if (std::holds_alternative<kuv::async::Closed>(polled)) throw std::runtime_error("lookup closed");
        // Sleeps until the waker handed to poll is called, then polls again, which avoids a busy
        // loop.
        parker.park();
    }
}

// Waits until neither a sync nor a connection runs.
bool settle(const Scene& scene) {
    // Returns at once when nothing is running, so the sync or connection must have been started
    // before the call. It says nothing about success: a refused connection settles too, and the
    // caller has to look at the status.
    return TestLoop::run_until([&] { return !scene.syncing.get_untracked(); });
}

std::string status(const Scene& scene) { return scene.sync_status.get_untracked(); }

// The keyring and the server are members, so gtest builds new ones for each test and they outlive
// the scenario that runs in its body. Planner and scene are made inside the scenario, on its own
// thread.
class AccountsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestLoop::install(); }

    // Each scenario on a thread of its own: the reactive runtime, the
    // localizer and the task table start empty.
    template <class F>
    void scenario(F&& body) {
        // A fatal assertion inside the body leaves only that lambda. Code placed after scenario()
        // in a test would still run.
        kuv::testing::on_fresh_thread([&] {
            // The catalog is installed on the new thread before the body, because the statuses and
            // button titles the tests compare are the English texts.
            kuv::localization::install_app_catalogs("en", planner_catalog());
            body();
        });
    }

    // A scene of the planner as the window loads it: documents and servers from the store.
    Scene scene_of(Planner& planner) {
        // Loading a second scene from the same planner stands for a restart: the stored rows are
        // there again, but no password is cached. A failure throws, since gtest's fatal assertions
        // cannot be used in a function that returns a value.
        auto scene = Scene::load(planner.store());
        if (!scene) throw std::runtime_error(scene.error().to_string());
        return std::move(*scene);
    }

    // Connects through the connect action and waits for the first sync.
    void connect(Scene& scene, const DavServer& to) {
        // The spaces around the address and the user are deliberate. The tests later look for the
        // entry without them, so the connect action has to trim both.
        ASSERT_TRUE(server_url_check(scene, " " + to.base_url() + " ", " planner ", planner_password()));
        // Read before the loop runs again, so the action must set this status before it returns.
        // It also proves that an "Up to date" left by an earlier connection is gone, which the
        // wait below would otherwise accept.
        EXPECT_EQ(status(scene), "Checking server permissions…");
        // Waits for the text and not for settle(), which would also be content with a refusal. On
        // failure the assertion leaves only connect(), and the calling test goes on.
        ASSERT_TRUE(TestLoop::run_until([&] { return status(scene) == up_to_date; })) << status(scene);
    }

    // Stands in for the desktop's keyring, so entries the program stores are found by look_up()
    // within the same test.
    kuv::keychain::testing::SecretService keyring;
    DavServer server{ServerKind::Lighttpd, testing::tls_server()};
};

// Follows the password to both places it is kept after a connect, the keychain and the scene's
// cache, and then shows that a scene without the cache can still sync.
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
        // One receipt for each document that reached the server, here First and Second.
        EXPECT_EQ(planner.receipts(url).size(), 2u);
        EXPECT_FALSE(scene.syncing.get_untracked());

        // A later start of the planner has no cached password: sync now asks the keychain.
        auto later = scene_of(planner);
        // Gives the second sync something to send, so that it has to use the password it fetched.
        planner.edit(first.id, "body", "after the restart");
        start_sync(later);
        EXPECT_EQ(status(later), "Syncing…");
        ASSERT_TRUE(settle(later));
        EXPECT_EQ(status(later), up_to_date);
        EXPECT_TRUE(later.credentials.get_untracked().empty()) << "a password from the keychain is not cached";
        // Still two: receipts are kept by document id, so sending an edited document again renews
        // its receipt and adds none.
        EXPECT_EQ(planner.receipts(url).size(), 2u);
        EXPECT_TRUE(planner.receipts(url).contains(second.id));
    });
}

// Each server is set up so that just one thing is wrong with it, which ties the status shown to
// that one cause. All cases share a scene, so anything a refused connection left behind would also
// show in the cases after it.
TEST_F(AccountsPeer, RefusedConnectionsStoreNothing) {
    // lighttpd may close a TLS connection on a refused request before the
    // client has read the 401 (about one exchange in five): Apache answers it.
    DavServer with_user{ServerKind::Apache, testing::tls_server()};
    // With no user set it takes any credentials, so access cannot be the reason for the refusal.
    DavServer without_conditional_writes{ServerKind::Nginx, {.authority = &testing::trusted_authority(), .user = {}}};
    const kuv::http::testing::TestAuthority unknown_authority;
    ASSERT_TRUE(unknown_authority.is_made());
    // User and password are the right ones here; only the authority behind the certificate is
    // unknown to the program.
    DavServer untrusted{ServerKind::Apache, {.authority = &unknown_authority, .user = testing::planner_user}};
    // Declared outside the scenario so that the port stays reserved, with no server on it, until
    // the last case has run.
    const kuv::testing::ReservedLoopbackPort nobody_listens;
    const auto unreachable = fmt::format("https://127.0.0.1:{}/dav/", nobody_listens.port());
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
         "The server could not be reached, so nothing was connected. Check the address and try again."},
        {"untrusted certificate", untrusted.base_url(), testing::planner_user.password,
         "The server’s certificate could not be verified, so nothing was connected. Check the address and the "
         "server’s certificate."},
    };
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        for (const auto& refused : cases) {
            SCOPED_TRACE(refused.name);
            // True means only that the attempt was started. The refusal comes later, through the
            // status, once the server has answered or failed to.
            ASSERT_TRUE(server_url_check(scene, refused.url, "planner", kuv::Secret::from_text(refused.password)));
            ASSERT_TRUE(settle(scene));
            EXPECT_EQ(status(scene), refused.status);
            EXPECT_TRUE(scene.servers.get_untracked().empty());
            EXPECT_TRUE(scene.credentials.get_untracked().empty());
            // The scene's list and the stored rows are checked apart, since a row left in the
            // store would bring the server back at the next load.
            EXPECT_TRUE(load_servers(*planner.store().container)->empty());
            // Asking for NotFound, and not merely for a failed lookup, keeps a broken keyring from
            // passing as an empty one.
            EXPECT_EQ(look_up(refused.url, "planner").error().kind, KeychainError::Kind::NotFound);
        }
    });
}

// Covers a full removal first, then one where the keychain has nothing to delete.
TEST_F(AccountsPeer, DisconnectForgetsReceiptsRowAndPasswordButKeepsTheDocuments) {
    scenario([&] {
        Planner planner;
        const auto kept = planner.create("Kept");
        auto scene = scene_of(planner);
        connect(scene, server);
        const auto url = server.base_url();
        ASSERT_EQ(planner.receipts(url).size(), 1u);

        // The checks follow without running the loop, so the removal has to be complete when this
        // returns: row, cached password, receipts and keychain entry.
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
            // The braces end the driver's life before the same container is read again below.
            auto driver = planner.store().container->driver();
            // Writes the row alone, past the connect action, so no password goes into the keychain
            // with it.
            ASSERT_TRUE(set_server(**driver, url, std::string("planner")));
        }
        // The row was written behind the scene's back, so the scene's list has to be loaded again
        // by hand.
        scene.servers.set(*load_servers(*planner.store().container));
        remove_server(scene, url, "planner");
        EXPECT_EQ(status(scene), "Disconnected. Your planner is still on this device.");
        EXPECT_TRUE(scene.servers.get_untracked().empty());
    });
}

// Connecting the same address as a second user has to replace the first: one row, one cached
// password and one keychain entry remain, all for "second".
TEST_F(AccountsPeer, AServerKeepsOnePasswordAndDisconnectLeavesNoneBehind) {
    // Without a user of its own the server takes any credentials, so one
    // address can be connected as two users in turn.
    DavServer open{ServerKind::Lighttpd, {.authority = &testing::trusted_authority(), .user = {}}};
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        const auto url = open.base_url();
        for (const std::string user : {"first", "second"}) {
            ASSERT_TRUE(server_url_check(scene, url, user, kuv::Secret::from_text(user + "-password")));
            // In the second round the status still reads "Up to date" from the first when the
            // connect action is called. The wait is sound only because the action replaces that
            // text before it returns.
            ASSERT_TRUE(TestLoop::run_until([&] { return status(scene) == up_to_date; })) << status(scene);
        }
        EXPECT_EQ(scene.servers.get_untracked(), (std::vector<ServerEntry>{{url, "second"}}));
        EXPECT_FALSE(look_up(url, "first").has_value()) << "the earlier user's password is replaced";
        EXPECT_EQ(look_up(url, "second")->as_text(), "second-password");
        // The size is checked along with the key below, since a leftover entry for "first" would
        // not be noticed by looking up "second" alone.
        ASSERT_EQ(scene.credentials.get_untracked().size(), 1u);
        EXPECT_TRUE(scene.credentials.get_untracked().contains({url, "second"}));

        remove_server(scene, url, "second");
        EXPECT_EQ(status(scene), "Disconnected. Your planner is still on this device.");
        // The removal names only "second", so "first" is looked up too, to show that no entry of
        // the earlier user outlived it.
        for (const std::string user : {"first", "second"}) {
            SCOPED_TRACE(user);
            const auto found = look_up(url, user);
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error().kind, KeychainError::Kind::NotFound);
        }
        EXPECT_TRUE(scene.credentials.get_untracked().empty());
    });
}

// The row exists but neither the cache nor the keychain holds a password, so the sync must end
// with a message for the user and must not hang or stay silent.
TEST_F(AccountsPeer, ServerWithoutAPasswordAnywhereIsACredentialsProblem) {
    scenario([&] {
        Planner planner;
        const auto url = server.base_url();
        {
            auto driver = planner.store().container->driver();
            // Written before the scene is loaded, so the scene starts out knowing the server
            // although it was never connected.
            ASSERT_TRUE(set_server(**driver, url, std::string("planner")));
        }
        auto scene = scene_of(planner);
        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        // The characters U+2068 and U+2069 open and close a Unicode directional isolate. The
        // localized text wraps each inserted value in a pair, here the address and the message, so
        // the comparison has to include them.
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
        // The order is taken from the scene and not from the order of the connects. The rest of
        // the test speaks of servers[0] and servers[1] in the order they are synced.
        const auto servers = scene.servers.get_untracked();
        ASSERT_EQ(servers.size(), 2u);

        // A document that only the later server has reaches the earlier one in the second sweep.
        Planner elsewhere;
        // A planner with a store of its own plays another device, so the document cannot reach the
        // first planner except through a server.
        const auto from_elsewhere = elsewhere.create("From elsewhere");
        auto later = kuv::sync::build_remote_store(servers[1].first, "planner", planner_password());
        ASSERT_TRUE(later);
        // Syncs the other planner with servers[1] only, past the scene. An empty optional means
        // the pass met no problem.
        ASSERT_EQ(kuv::async::block_on(sync_pass(**later, elsewhere.store(), elsewhere.sink()).boxed()), std::nullopt);

        // A single start has to do it all. In the first sweep servers[0] has nothing new and
        // servers[1] delivers the document; in the second sweep servers[0] receives it, which its
        // receipt proves below.
        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        EXPECT_EQ(status(scene), up_to_date);
        EXPECT_TRUE(planner.documents().contains(from_elsewhere.id));
        EXPECT_TRUE(planner.receipts(servers[0].first).contains(from_elsewhere.id));
        EXPECT_TRUE(planner.receipts(servers[1].first).contains(from_elsewhere.id));

        // One server stops answering: the status names it, the other is still synced.
        const bool first_is_other = servers[0].first == other.base_url();
        (first_is_other ? other : server).stop();
        // Created after the stop, so only servers[1] can give a receipt for it.
        const auto edited = planner.create("While one is down");
        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        // The stopped server comes first in the sweep, so its problem must survive the success of
        // servers[1] after it and not be overwritten by "Up to date".
        EXPECT_EQ(status(scene), "\u2068" + servers[0].first +
                                     "\u2069 — \u2068The server is unavailable. Local changes are saved and sync will retry.\u2069");
        EXPECT_TRUE(planner.receipts(servers[1].first).contains(edited.id));
        EXPECT_FALSE(planner.receipts(servers[0].first).contains(edited.id));
    });
}

TEST_F(AccountsPeer, ClosingTheWindowDuringASyncEndsItQuietly) {
    scenario([&] {
        Planner planner;
        // This scene lies outside the window's owner. It only makes the connection, so that the
        // stored row and the password exist before the window's scene is loaded.
        auto connected = scene_of(planner);
        connect(connected, server);
        const auto url = server.base_url();
        // Created once the first sync is over, so it has no receipt yet. A receipt found later can
        // only come from the sync started in the window's scene.
        const auto written = planner.create("Written after the window closed");

        const auto window = kuv::create_owner();
        // Loading under the window's owner ties the scene's signals to it, so disposing of the
        // owner takes them away as closing the window does.
        auto scene = kuv::with_owner(window, [&] { return scene_of(planner); });
        scene.credentials.set(connected.credentials.get_untracked());
        start_sync(scene);
        const auto periodic = start_auto_sync(scene);
        // The loop has not run since the sync began, so the pass is still under way when its scene
        // goes.
        kuv::dispose_owner(window);

        // The pass that was under way finishes its document; nothing reads the scene that went.
        ASSERT_TRUE(TestLoop::run_until([&] { return planner.receipts(url).contains(written.id); }));
        // One tick's time goes by before the check, so a periodic task that outlived its window
        // would have run into the missing scene.
        TestLoop::advance(5000);
        EXPECT_FALSE(kuv::task::is_live(periodic));
    });
}

// A tick is 5000 ms, so twelve of them make a minute. The test counts ticks from start_auto_sync
// on, and each advance(5000) below is one of them; adding another would shift the loop that
// follows.
TEST_F(AccountsPeer, PeriodicSyncRunsAtOnceAfterEditsAndEveryTwelfthTick) {
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        connect(scene, server);
        const auto url = server.base_url();
        // Emptied so that the date found later must have been written by the periodic sync.
        scene.today.set("");

        const auto task = start_auto_sync(scene);
        EXPECT_TRUE(scene.syncing.get_untracked()) << "a sync starts when the window opens";
        ASSERT_TRUE(settle(scene));

        // An edit made while a sync runs waits for the first tick after that sync. The
        // server answers nothing until the tick has passed, so the sync still runs then.
        server.set_paused(true);
        start_sync(scene);
        const auto typed = planner.create("Typed while syncing");
        // The document was created through the planner and not through the scene, so the wish to
        // sync that an edit leaves is set by hand.
        scene.sync_wanted.set(true);
        // The first tick. It finds a sync running and has to leave the flag up, or the edit would
        // wait for the twelfth tick.
        TestLoop::advance(5000);
        EXPECT_TRUE(scene.sync_wanted.get_untracked());
        server.set_paused(false);
        ASSERT_TRUE(settle(scene));
        // The second tick. Nothing is running now, so it takes the flag down and starts the sync.
        TestLoop::advance(5000);
        EXPECT_FALSE(scene.sync_wanted.get_untracked()) << "the tick started a sync";
        ASSERT_TRUE(settle(scene));
        EXPECT_TRUE(planner.receipts(url).contains(typed.id));
        EXPECT_EQ(scene.today.get_untracked(), kuv::CalendarDate::today().to_string());

        // Without edits, the twelfth tick syncs (two ticks have passed). A sync that
        // starts writes its status, so an empty status means none started.
        const auto quiet = planner.create("Synced on the minute");
        scene.sync_status.set("");
        // Ticks 3 to 11, nine in all. The sync that the second tick started does not begin the
        // count anew; if it did, the next advance would not be the twelfth.
        for (int tick = 3; tick < 12; ++tick) {
            TestLoop::advance(5000);
            EXPECT_EQ(status(scene), "") << "tick " << tick;
        }
        TestLoop::advance(5000);
        EXPECT_NE(status(scene), "");
        ASSERT_TRUE(settle(scene));
        EXPECT_TRUE(planner.receipts(url).contains(quiet.id));
        // Ends the task while the scene and the planner it works on still exist.
        kuv::task::cancel(task);
    });
}

// The page mounted on the headless tree, driven through its controls as a
// user would: typing into the three fields, Connect, then Disconnect.
class ServersPage {
public:
    // The order matters: the tree has to be installed before a root window can be added, and the
    // root has to exist before the page is mounted on it. Mounting under m_owner lets the
    // destructor take the page down.
    explicit ServersPage(const Scene& scene) {
        auto tree = std::make_unique<kuv::testing::HeadlessTree>(m_record);
        // Keeps a plain pointer before ownership moves to install_tree, since the helpers need
        // calls that only the headless tree has.
        m_tree = tree.get();
        kuv::install_tree(std::move(tree));
        m_root =
            kuv::with_tree([](kuv::Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
        kuv::with_owner(m_owner, [&] { std::move(*servers_page(scene)).mount(m_root); });
        kuv::drain_effects();
    }
    // The owner goes first, while the tree holding the page's nodes is still installed, so cleanup
    // that touches nodes finds them.
    ~ServersPage() {
        kuv::dispose_owner(m_owner);
        kuv::install_tree(nullptr);
    }

    static void send(std::string_view element_id, kuv::Event event) {
        const auto node = kuv::tree::find_by_element_id(element_id);
        ASSERT_TRUE(node) << element_id;
        kuv::testing::HeadlessTree::inject(*node, std::move(event));
        // Effects are drained before returning, so a caller can read labels straight after an
        // event and see its outcome.
        kuv::drain_effects();
    }

    // The last text the program put into a field (the user's echoes left out).
    std::optional<std::string> sent_text(std::string_view element_id) const {
        const auto node = kuv::tree::find_by_element_id(element_id);
        // Goes from the newest entry back, so the first match is the latest text. Entries marked
        // as echo only repeat what the user typed and are passed over; nothing is returned when
        // the program never wrote to the field.
        for (auto entry = m_record->modifiers.rbegin(); entry != m_record->modifiers.rend(); ++entry) {
            if (!node || entry->first != *node) continue;
            if (const auto* update = entry->second.get<kuv::TextFieldUpdate>())
                if (const auto* contents = std::get_if<kuv::text_field_update::Contents>(update))
                    if (!contents->echo) return contents->text;
        }
        return std::nullopt;
    }

    // Lets the list's posted jobs run and shows every row, as the native list would.
    void show_rows() {
        // The first drain lets effects post their jobs, advance(0) runs those already due without
        // moving the clock to a tick, and the last drain settles the rows just shown.
        kuv::drain_effects();
        TestLoop::advance(0);
        // The ids are gathered before any row is shown, because the walk hands out pointers into a
        // tree that showing rows changes.
        std::vector<kuv::NodeId> lists;
        for (const auto& [id, node] : nodes_in_order())
            if (node->kind == "kuv.list") lists.push_back(id);
        for (const kuv::NodeId list : lists) m_tree->show_all_rows(list);
        kuv::drain_effects();
    }

    // Every label's current text, in tree order.
    std::vector<std::string> labels() const {
        std::vector<std::string> texts;
        for (const auto& [id, node] : nodes_in_order()) {
            if (node->kind == "kuv.label") texts.push_back(node->text);
        }
        return texts;
    }

    // The Disconnect buttons, in tree order.
    std::vector<kuv::NodeId> disconnect_buttons() const {
        std::vector<kuv::NodeId> found;
        // The buttons are told apart by their title, so this depends on the English catalog that
        // scenario() installs.
        for (const auto& [id, node] : nodes_in_order())
            if (const auto* button = node->props.get<kuv::ButtonProps>(); button && button->title == "Disconnect")
                found.push_back(id);
        return found;
    }

private:
    using Node = kuv::testing::HeadlessTree::Node;

    // Walks depth first, a parent before its children. The pointers belong to the tree, so use
    // them before the next event or drained effect and do not keep them.
    std::vector<std::pair<kuv::NodeId, const Node*>> nodes_in_order() const {
        std::vector<std::pair<kuv::NodeId, const Node*>> found;
        std::function<void(kuv::NodeId)> walk = [&](kuv::NodeId id) {
            const Node* node = m_tree->node(id);
            if (!node) return;
            found.emplace_back(id, node);
            for (const kuv::NodeId child : node->children) walk(child);
            // A list's cells are roots of their own.
            if (const auto* list = m_tree->list_sim(id))
                for (const auto& [identity, cell] : list->cells) walk(cell.node);
        };
        walk(m_root);
        return found;
    }

    std::shared_ptr<kuv::testing::HeadlessTree::Record> m_record = std::make_shared<kuv::testing::HeadlessTree::Record>();
    // Not owned: the tree belongs to whoever install_tree gave it to, and goes when the destructor
    // installs none.
    kuv::testing::HeadlessTree* m_tree = nullptr;
    kuv::NodeId m_root;
    kuv::Owner m_owner = kuv::create_owner();
};

TEST_F(AccountsPeer, TheServersPageConnectsListsAndDisconnectsAServer) {
    scenario([&] {
        Planner planner;
        planner.create("Carried to the server");
        auto scene = scene_of(planner);
        // Declared after the scene, so it is destroyed first and the page never outlives the
        // signals it shows.
        ServersPage page(scene);
        const auto url = server.base_url();
        const auto contains = [&](const std::string& text) {
            const auto labels = page.labels();
            return std::find(labels.begin(), labels.end(), text) != labels.end();
        };
        EXPECT_TRUE(page.disconnect_buttons().empty());

        page.send("server_url", kuv::ev::TextChanged{" " + url + " "});
        page.send("server_user", kuv::ev::TextChanged{"planner"});
        page.send("server_password", kuv::ev::TextChanged{testing::planner_user.password});
        page.send("connect", kuv::ev::Clicked{});
        EXPECT_TRUE(contains("Checking server permissions…"));
        ASSERT_TRUE(settle(scene));
        // Without this the row's labels and its Disconnect button would not be in the tree, since
        // a list's cells exist only once they are shown.
        page.show_rows();
        EXPECT_EQ(status(scene), up_to_date);
        EXPECT_TRUE(contains(up_to_date));
        EXPECT_TRUE(contains(url));
        EXPECT_TRUE(contains("planner"));
        ASSERT_EQ(page.disconnect_buttons().size(), 1u);
        EXPECT_EQ(planner.receipts(url).size(), 1u);

        kuv::testing::HeadlessTree::inject(page.disconnect_buttons().front(), kuv::ev::Clicked{});
        kuv::drain_effects();
        page.show_rows();
        EXPECT_TRUE(page.disconnect_buttons().empty());
        // Only labels are searched, so the address typed into the form cannot be mistaken for a
        // row that stayed.
        EXPECT_FALSE(contains(url));
        EXPECT_TRUE(contains("Disconnected. Your planner is still on this device."));
        EXPECT_FALSE(look_up(url, "planner").has_value()) << "the keychain forgets the password";
    });
}

// A connected server whose certificate is no longer trusted (replaced, or
// the authority gone): the later sync names the certificate on the page,
// since waiting for the server to come back would mend nothing.
TEST_F(AccountsPeer, ACertificateProblemInALaterSyncIsToldOnTheServersPage) {
    const kuv::http::testing::TestAuthority unknown_authority;
    ASSERT_TRUE(unknown_authority.is_made());
    DavServer untrusted{ServerKind::Apache, {.authority = &unknown_authority, .user = testing::planner_user}};
    scenario([&] {
        Planner planner;
        const auto kept = planner.create("Kept on this device");
        const auto url = untrusted.base_url();
        // The row is written straight to the store, because connecting to this server would be
        // refused and leave no row.
        ASSERT_TRUE(set_server(**planner.store().container->driver(), url, std::string("planner")));
        auto scene = scene_of(planner);
        // Puts the password in the cache, so the sync gets past the question of credentials and
        // fails at the certificate.
        scene.credentials.update(
            [&](Credentials& credentials) { credentials.insert_or_assign(ServerEntry{url, "planner"}, planner_password()); });
        ServersPage page(scene);

        start_sync(scene);
        ASSERT_TRUE(settle(scene));
        const auto told = "\u2068" + url +
                          "\u2069 — \u2068The server’s certificate could not be verified, so nothing was synced. Local "
                          "changes are saved. Check the server’s certificate.\u2069";
        EXPECT_EQ(status(scene), told);
        page.show_rows();
        const auto labels = page.labels();
        EXPECT_NE(std::find(labels.begin(), labels.end(), told), labels.end())
            << "shown in the status line: " << fmt::format("{}", fmt::join(labels, " | "));
        // A failed sync must leave the document exactly as it was, and no receipt may claim that
        // the server has it.
        EXPECT_EQ(planner.documents().at(kept.id), kept);
        EXPECT_TRUE(planner.receipts(url).empty());
    });
}

TEST_F(AccountsPeer, TheServersPageRefusesMissingCredentialsAndKeepsTheForm) {
    scenario([&] {
        Planner planner;
        auto scene = scene_of(planner);
        ServersPage page(scene);
        page.send("server_url", kuv::ev::TextChanged{server.base_url()});
        page.send("server_user", kuv::ev::TextChanged{"planner"});
        // The password field was never filled in.
        page.send("connect", kuv::ev::Clicked{});
        // Checked without running the loop: the form is refused at once, before any request is
        // made, unlike the refusals that come from a server.
        EXPECT_FALSE(scene.syncing.get_untracked());
        EXPECT_NE(status(scene), "");
        EXPECT_TRUE(scene.servers.get_untracked().empty());
        EXPECT_FALSE(page.sent_text("server_url")) << "the typed address stays as typed";
    });
}

} // namespace
} // namespace ostrel
