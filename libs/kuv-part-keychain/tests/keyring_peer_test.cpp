// Against a real Secret Service: gnome-keyring-daemon, unlocked with a test
// password, on a private dbus-daemon in a temporary HOME.
#include <kuv/async/thread_parker.hpp>
#include <kuv/part-keychain/keychain.hpp>

#include "secret_library.hpp"

#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

// GLib, GObject and libsecret keep process-lifetime allocations (type
// system, bus connection) that leak checking would report.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its fixed name, hence the C linkage, and reads one pattern
    // per line. Leaks with a matching library in their stack are dropped, while others still fail
    // the run.
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libsecret-1.so\n";
}

namespace kuv::keychain {
namespace {

using testing::ChildProcess;
using namespace std::chrono_literals;
using Kind = KeychainError::Kind;

// Owns the private bus and the keyring on it, and points this process at that bus while it lives.
// Members are destroyed in reverse order: the two process handles go first, then the environment
// override, and the directory holding their files last.
class SecretService {
public:
    SecretService() {
        auto dir = m_dir.path();
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "run");
        // A runtime directory must be accessible to its owner alone, so the mode is set before the
        // keyring gets this path as XDG_RUNTIME_DIR.
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before dbus-daemon reads it. With unix:dir the daemon picks the socket name
        // itself inside that directory.
        std::ofstream(dir / "bus.conf") << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                           "<allow own=\"*\"/>"
                                           "</policy></busconfig>";
        // The socket name is not known beforehand, so the daemon prints its address on standard
        // output, where read_line picks it up. Having the address also shows that the bus is
        // listening.
        m_bus.emplace(ChildProcess::start(
            {"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + (dir / "bus.conf").string()}));
        auto address = m_bus->read_line(20s);
        if (!address) throw std::runtime_error("dbus-daemon gave no address");
        m_address = *address;
        // Must precede start_keyring: the gdbus commands get no environment of their own here and
        // find the session bus through this variable, as does libsecret in this process.
        m_env.set("DBUS_SESSION_BUS_ADDRESS", m_address);
        start_keyring();
    }

    void start_keyring() {
        auto dir = m_dir.path();
        // With --unlock the daemon reads the password from standard input, so no prompt is needed
        // to open the login collection.
        m_keyring.emplace(ChildProcess::start(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            {.env = {"HOME=" + (dir / "home").string(), "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                     "XDG_DATA_HOME=" + (dir / "home/data").string(), "DBUS_SESSION_BUS_ADDRESS=" + m_address},
             .stdin_text = "keyring-test-password"}));
        // A started process does not yet own its bus name, so this blocks until the name appears.
        // The tool's own limit of 20 seconds ends before the 30 seconds allowed for the process,
        // so a missing service normally shows as a non-zero status.
        auto waited = ChildProcess::start({"gdbus", "wait", "--session", "--timeout", "20", "org.freedesktop.secrets"});
        if (waited.wait(30s) != 0) throw std::runtime_error("the keyring did not appear on the bus");
    }

    // The bus keeps running, so a client can still connect but finds no owner for the secrets
    // name.
    void stop_keyring() { m_keyring.reset(); }

    // Runs a gdbus method call on the keyring; true when it succeeded.
    bool call(std::vector<std::string> arguments) {
        std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto call = ChildProcess::start(argv);
        return call.wait(20s) == 0;
    }

private:
    testing::TempDir m_dir;
    testing::ScopedEnv m_env;
    std::string m_address;
    std::optional<ChildProcess> m_bus;
    std::optional<ChildProcess> m_keyring;
};

// Drives the asynchronous lookup to its end on the calling thread. Each round polls with the
// parker's waker, then parks if there is neither a result nor a closed lookup. The loop polls
// again after each wake-up, so waking early does no harm.
KeychainResult await_lookup(std::string_view account) {
    auto lookup = Keychain::lookup_async(account, "Sync needs the password");
    async::ThreadParker parker;
    while (true) {
        auto polled = lookup.poll(parker.waker());
        if (auto* result = std::get_if<KeychainResult>(&polled)) return std::move(*result);
        if (std::holds_alternative<async::Closed>(polled)) throw std::runtime_error("lookup closed without a result");
        parker.park();
    }
}

// Success is reported as Failed, which lets a test compare with any other kind without reading
// error() on a result that holds a secret. Do not use it to expect Failed itself.
Kind error_kind(const KeychainResult& result) { return result ? Kind::Failed : result.error().kind; }

// GoogleTest builds a new fixture for each test, so every test starts with its own bus, its own
// home directory and no stored entries.
class KeyringPeer : public ::testing::Test {
protected:
    SecretService service;
    std::string account = keychain_account("https://dav.example.org/", "me");
};

TEST_F(KeyringPeer, StoresLooksUpReplacesAndDeletes) {
    ASSERT_EQ(error_kind(await_lookup(account)), Kind::NotFound);
    ASSERT_TRUE(Keychain::store(account, Secret::from_text("first app password"), 0).has_value());
    auto found = await_lookup(account);
    ASSERT_TRUE(found.has_value()) << keychain_error_name(found.error().kind) << " " << found.error().message;
    EXPECT_EQ(found->as_text(), "first app password");

    ASSERT_TRUE(Keychain::store(account, Secret::from_text("second"), 1).has_value());
    // The second store used the same account, so it must replace the first secret.
    EXPECT_EQ(await_lookup(account)->as_text(), "second");

    EXPECT_TRUE(Keychain::delete_entry(account).has_value());
    EXPECT_EQ(error_kind(await_lookup(account)), Kind::NotFound);
    // Deleting an absent entry is an error of kind NotFound, not a silent success.
    auto again = Keychain::delete_entry(account);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, Kind::NotFound);
}

TEST_F(KeyringPeer, LargestSecretAndBinaryBytesRoundTrip) {
    std::vector<std::uint8_t> bytes(max_secret_bytes);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, NUL and
    // bytes invalid in UTF-8 among them. For example, i = 37 gives 259, which is stored as 3.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(Keychain::store(account, Secret(bytes), 0).has_value());
    auto found = await_lookup(account);
    ASSERT_TRUE(found.has_value());
    // Passing both end iterators makes a difference in length fail as well.
    EXPECT_TRUE(std::equal(found->bytes().begin(), found->bytes().end(), bytes.begin(), bytes.end()));
}

TEST_F(KeyringPeer, EntriesAreFoundBySchemaAttributesUnderTheApplication) {
    ASSERT_TRUE(Keychain::store(account, Secret::from_text("pw"), 0).has_value());
    const auto* library = detail::secret_library();
    ASSERT_NE(library, nullptr);
    // With no destroy functions the table merely borrows its keys and values, so the application
    // string must outlive it.
    GHashTable* query = library->hash_table_new_full(library->str_hash, library->str_equal, nullptr, nullptr);
    std::string application = keychain_application();
    library->hash_table_insert(query, const_cast<char*>("application"), application.data());
    GError* error = nullptr;
    // SECRET_SEARCH_ALL asks for every match. Without it the search returns at most one item, and
    // the check of items->next could not reveal a duplicate.
    GList* items = library->password_searchv_sync(detail::keychain_schema(), query, SECRET_SEARCH_ALL, nullptr, &error);
    library->hash_table_unref(query);
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->next, nullptr);
    // The caller receives its own reference to the attribute table and releases it below. The list
    // is freed together with its items by passing object_unref.
    GHashTable* attributes = library->item_get_attributes(static_cast<SecretItem*>(items->data));
    EXPECT_STREQ(static_cast<const char*>(library->hash_table_lookup(attributes, "application")), "dev.tamberly.kuv.app");
    EXPECT_STREQ(static_cast<const char*>(library->hash_table_lookup(attributes, "key")), account.c_str());
    library->hash_table_unref(attributes);
    library->list_free_full(items, library->object_unref);

    // The account is unchanged but the application attribute now differs, so the entry stored
    // above must not be found.
    testing::ScopedEnv other_app{{"KUV_APP_ID", "dev.example.other"}};
    EXPECT_EQ(error_kind(await_lookup(account)), Kind::NotFound);
}

TEST_F(KeyringPeer, StoredTextThatIsNoBase64IsUnreadable) {
    const auto* library = detail::secret_library();
    ASSERT_NE(library, nullptr);
    for (const char* stored : {"abc", "ab=c", "a*cd"}) {
        SCOPED_TRACE(stored);
        GHashTable* attributes = library->hash_table_new_full(library->str_hash, library->str_equal, nullptr, nullptr);
        std::string application = keychain_application();
        library->hash_table_insert(attributes, const_cast<char*>("application"), application.data());
        library->hash_table_insert(attributes, const_cast<char*>("key"), account.data());
        GError* error = nullptr;
        // Writes straight through libsecret, since Keychain::store would encode the text first.
        // The attributes are the same in each round, so each text replaces the one before. The
        // null collection selects the default one.
        ASSERT_TRUE(library->password_storev_sync(detail::keychain_schema(), attributes, nullptr, "raw", stored,
                                                  nullptr, &error));
        library->hash_table_unref(attributes);
        EXPECT_EQ(error_kind(await_lookup(account)), Kind::Unreadable);
    }
}

// Without a prompter the keyring dismisses every unlock prompt. libsecret
// then finds no unlocked entry for a lookup or a clear, and the keyring
// refuses a store into the locked collection as locked.
TEST_F(KeyringPeer, LockedKeyringGivesUpNoSecretAndRefusesStores) {
    ASSERT_TRUE(Keychain::store(account, Secret::from_text("pw"), 0).has_value());
    // Lock takes an array of object paths, written here in the GVariant text form that gdbus
    // parses.
    ASSERT_TRUE(service.call({"--object-path", "/org/freedesktop/secrets", "--method",
                              "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"}));
    EXPECT_EQ(error_kind(await_lookup(account)), Kind::NotFound);
    auto stored = Keychain::store(account, Secret::from_text("x"), 0);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().kind, Kind::Locked);
    auto deleted = Keychain::delete_entry(account);
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().kind, Kind::NotFound);
    ASSERT_TRUE(service.call({"--object-path", "/org/freedesktop/secrets", "--method",
                              "org.freedesktop.Secret.Service.Unlock", "['/org/freedesktop/secrets/collection/login']"}));
}

TEST_F(KeyringPeer, NoServiceOnTheBusIsServiceUnavailable) {
    // The bus configuration names no service directory, so the bus cannot start another keyring on
    // demand.
    service.stop_keyring();
    EXPECT_EQ(error_kind(await_lookup(account)), Kind::ServiceUnavailable);
    auto stored = Keychain::store(account, Secret::from_text("pw"), 0);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().kind, Kind::ServiceUnavailable);
}

}  // namespace
}  // namespace kuv::keychain
