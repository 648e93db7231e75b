/*
 * Opens and reopens planner databases and checks what survives, what is refused and in which
 * words. The fixture has already opened a store when a StoreTest body starts, so tests that open
 * the file again first assign an empty Store to let go of it. The PlannerStoreOptions tests do
 * without the fixture and choose the place through environment variables. The read-only case runs
 * in a forked child, which hands its texts back through a pipe for the parent to check.
 */
#include "store_fixture.hpp"
#include "views/storage_text.hpp"

#include <ostrel/planner_catalog.hpp>

#include <kuv/localization/localizer.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel {
namespace {

using namespace fixtures;

TEST_F(StoreTest, NewFileGetsTheTablesAndOneDeviceRow) {
    EXPECT_TRUE(is_well_formed_id(store.actor));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"_kuv_schema"},
                                                     {"planner_binding"},
                                                     {"planner_device"},
                                                     {"planner_document"},
                                                     {"planner_receipt"},
                                                     {"planner_server"}}));
    EXPECT_EQ(rows("SELECT slot, actor FROM planner_device"), (std::vector<std::vector<std::string>>{{"Int(1)", store.actor}}));
    EXPECT_EQ(rows("SELECT table_name, version FROM _kuv_schema"),
              (std::vector<std::vector<std::string>>{{"_db", "Int(2)"}}));
}

TEST_F(StoreTest, ReopeningKeepsTheActorAndTheDocuments) {
    const Document doc = create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    store = Store{};
    auto reopened = open_store(file_options(file));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->actor, actor);
    auto documents = load_documents(*reopened->container);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->documents.at(doc.id), doc);
}

TEST_F(StoreTest, TamperedActorIsRefused) {
    // The first value has the full 32 characters but in capitals, the second is lower case but one
    // character short; either is refused.
    for (const std::string& actor : {std::string(32, 'A'), std::string(31, 'a')}) {
        SCOPED_TRACE(actor);
        auto driver = store.container->driver();
        ASSERT_TRUE((*driver)->execute("UPDATE planner_device SET actor=?", {kuv::persistence::SqlValue::text(actor)}));
        auto again = install_schema(**driver);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), (kuv::persistence::PersistenceError{kuv::persistence::PersistenceErrorKind::Driver,
                                                                      "planner.identity", StoreError::Identity}));
    }
    {
        auto driver = store.container->driver();
        // x'05' is a blob of one byte, so the failure comes from decoding the column, before the
        // text could be judged as an id. The block ends the driver handle before the store is
        // replaced below.
        ASSERT_TRUE((*driver)->execute("UPDATE planner_device SET actor=x'05'", {}));
        auto not_text = install_schema(**driver);
        ASSERT_FALSE(not_text);
        EXPECT_EQ(not_text.error().to_string(), "Decode: expected TEXT, found Blob([5])");
    }
    store = Store{};
    EXPECT_FALSE(open_store(file_options(file)));
}

PersistResult<Store> open_with_planner_options() {
    auto options = planner_store_options();
    if (!options) return std::unexpected(options.error());
    return open_store(std::move(*options));
}

TEST(PlannerStoreOptions, WalkthroughOpensInMemoryWithAFreshActor) {
    kuv::testing::TempDir dir;
    // The data directory is set although it shouldn't be used: its absence at the end shows that
    // nothing was made on disk there.
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", "1"}};
    auto first = open_with_planner_options();
    auto second = open_with_planner_options();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->container->has_file());
    EXPECT_NE(first->actor, second->actor);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST(PlannerStoreOptions, OtherValuesUseTheFileInThePrivateDataDirectory) {
    // The texts true and 01 are not the exact 1 of the walkthrough, and the empty optional stands
    // for an unset variable; each gets the database file.
    for (const std::optional<std::string>& value : {std::optional<std::string>("true"), std::optional<std::string>("01"),
                                                   std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("unset"));
        kuv::testing::TempDir dir;
        kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", value}};
        auto store = open_with_planner_options();
        ASSERT_TRUE(store) << store.error().to_string();
        EXPECT_TRUE(store->container->has_file());
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "ostrel-v1.sqlite"));
        EXPECT_EQ(std::filesystem::status(dir.path() / "data").permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

// The texts `body` answers, run in a child process that sees `folder`
// read-only: bind-mounted read-only where the process may (root writes to
// a folder whatever its mode), else by the folder's mode.
std::vector<std::string> in_read_only_folder(const std::filesystem::path& folder,
                                             const std::function<std::vector<std::string>()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const char* path = folder.c_str();
        // The order counts. A mount namespace of its own comes first, then private propagation, so
        // the mounts below stay out of the parent's view. The folder is bound onto itself because
        // read-only is set on a bind mount by a second, remounting call. The first step that fails
        // ends the chain.
        const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
                             ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        // Mode 0500 still lets the folder be read and entered. Unlike the mount, it outlasts the
        // child, so the parent sets 0700 again at the end.
        if (!mounted) ::chmod(path, 0500);
        std::string answer;
        // A NUL closes each text, so empty ones survive: ab and an empty text travel as ab, NUL,
        // NUL and are split into the same two.
        for (const std::string& text : body()) answer += text + '\0';
        const bool sent = ::write(ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string answer;
    char buffer[4096];
    // Reads until every write end is closed, which is why the parent closed its own first. Waiting
    // for the child before reading could hang both, with the child blocked on a full pipe.
    for (ssize_t got = 0; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    ::chmod(folder.c_str(), 0700);
    std::vector<std::string> texts;
    for (std::size_t start = 0, end = 0; (end = answer.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(answer.substr(start, end - start));
    return texts;
}

// A data folder the planner may not write, with its database in it or
// before it made one: the window says which folder and why, as the log does.
TEST_F(StoreTest, AReadOnlyDataFolderIsNamedWithWhyInTheWindowsWords) {
    // An SQLite connection must not be carried across a fork, so the store is closed before the
    // child is made.
    store = Store{};
    kuv::testing::TempDir empty;
    for (const auto& [what, folder] : {std::pair{"with the database", dir.path()}, std::pair{"before the first start", empty.path()}}) {
        SCOPED_TRACE(what);
        const std::filesystem::path database = folder / "ostrel-v1.sqlite";
        const auto texts = in_read_only_folder(folder, [&]() -> std::vector<std::string> {
            auto opened = open_store(file_options(database));
            // A gtest failure recorded in the child would not reach the parent, so the outcome
            // travels as texts; a store that opens gives one text instead of four and fails the
            // size check.
            if (opened) return {"opened"};
            kuv::localization::install_app_catalogs("en", planner_catalog());
            return {opened.error().to_string(), opened.error().file.string(), std::to_string(opened.error().code.value()),
                    storage_refusal_text(opened.error()).resolve()};
        });
        ASSERT_EQ(texts.size(), 4u) << testing::PrintToString(texts);
        const int code = std::stoi(texts[2]);
        // The read-only mount gives EROFS, the folder's mode EACCES, depending on which way the
        // child could take.
        EXPECT_TRUE(code == EROFS || code == EACCES) << texts[0];
        EXPECT_EQ(texts[0], fmt::format("Driver: cannot write {}: {}", folder.string(), std::strerror(code)));
        EXPECT_EQ(texts[1], folder.string());
        EXPECT_EQ(texts[3], fmt::format("Ostrel can\u2019t write to \u2068{}\u2069 (\u2068{}\u2069), so the planner "
                                        "database wasn\u2019t opened. Allow writing there, then choose Retry.",
                                        folder.string(), std::strerror(code)));
    }
}

TEST_F(StoreTest, OpeningWaitsForAnotherWriterAndFailsAfterTheBusyTimeout) {
    store = Store{};
    auto holder = kuv::persistence::ModelContainer::open(file_options(file), {}, {});
    ASSERT_TRUE(holder);
    {
        auto driver = (*holder)->driver();
        // Takes the write lock at once, without writing. No commit follows, so the lock outlives
        // this block and is still held while the store tries to open.
        ASSERT_TRUE((*driver)->execute_batch("BEGIN IMMEDIATE"));
    }
    auto options = file_options(file);
    options.busy_timeout = 100;
    auto blocked = open_store(std::move(options));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "database is locked in batch");
}

} // namespace
} // namespace ostrel
