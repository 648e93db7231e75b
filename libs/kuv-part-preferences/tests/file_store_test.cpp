/*
 * Runs FileStore and preferences_path against real files: escaping, parsing, choice of path,
 * refused writes, and changes made at once by threads and processes. The fixture gives each case
 * its own temporary folder and points the environment at it, so the store is test.app.store in
 * that folder. Conditions that root would not feel, or that a process could not take back, such as
 * a hard file size limit, are set up in forked children whose exit codes carry the answer back.
 */
#include <kuv/part-preferences/file_store.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kuv::preferences {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) { return kuv::testing::file_bytes(path); }

// The temporary stream closes at the end of the statement, so the bytes are in the file when the
// function returns.
void write_bytes(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Root passes every permission check, so a case about permissions runs, as
// root, in a child process that hands the test folder (and what is in it) to
// the user nobody and drops to that user; the permission bits the test set
// then stop it as they stop any user. Unprivileged, the case runs here. The
// body's answer, or none when the child could not run it.
template <class Body>
std::optional<bool> as_unprivileged_user(const fs::path& folder, Body body) {
    if (::geteuid() != 0) return body();
    constexpr uid_t nobody = 65534;
    constexpr int could_not_drop = 10, folder_unreachable = 11;
    pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    if (child == 0) {
        // lchown hands over a symbolic link itself and not its target. `&& owned` comes after the
        // call, so each entry is still tried once one has failed.
        bool owned = ::chown(folder.c_str(), nobody, nobody) == 0;
        for (const auto& entry : fs::directory_iterator(folder))
            owned = ::lchown(entry.path().c_str(), nobody, nobody) == 0 && owned;
        // Groups and group id go before the user id: once setuid has dropped root, the process may
        // no longer change them.
        if (!owned || ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(could_not_drop);
        // Tells a folder that nobody cannot reach from a real refusal; without it, a case that
        // expects false would pass for the wrong reason.
        if (::access(folder.c_str(), X_OK) != 0) ::_exit(folder_unreachable);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // Exit codes 0 and 1 are the body's answer; 10, 11 or death by a signal mean the case did not
    // run.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        ADD_FAILURE() << "the unprivileged child did not run the case (status " << status
                      << "); the test folder's parents must let the user nobody through";
        // An empty optional equals neither true nor false, so the caller's EXPECT_EQ fails as
        // well.
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

// Runs `body` in a child process that may write files of at most `bytes`
// bytes, as on a disk that is full past that size; its answer, or the signal
// that ended it as a negative number.
template <class Body>
int with_room_for(rlim_t bytes, bool killed_when_full, Body body) {
    // -1000 marks a failed fork or wait and lies outside the range of negated signal numbers.
    const pid_t child = ::fork();
    if (child < 0) return -1000;
    if (child == 0) {
        const rlimit limit{bytes, bytes};
        // Ignored, SIGXFSZ leaves the write failing as it fails on a full disk.
        if (!killed_when_full) ::signal(SIGXFSZ, SIG_IGN);
        // Exit code 2 keeps a limit that could not be set apart from the body's 0 for true and 1
        // for false. _exit skips the exit handlers and buffers copied from the parent.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Sorted, because a directory iterator returns entries in no fixed order.
std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

class FileStoreTest : public ::testing::Test {
protected:
    fs::path store_file() const { return dir.path() / "test.app.store"; }

    // Must stay declared before `env`, whose initializer reads dir.path(); members are initialized
    // in declaration order.
    kuv::testing::TempDir dir;
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.app"}};
};

TEST_F(FileStoreTest, WritesSortedEscapedLines) {
    ASSERT_TRUE(FileStore::set("b", "two"));
    ASSERT_TRUE(FileStore::set("a=key", "x=y\nz\r\\"));
    ASSERT_TRUE(FileStore::set("", ""));
    ASSERT_TRUE(FileStore::set("ab", "3"));
    // An equals sign inside a key or value is written as \e, so the one bare = on a line is the
    // separator: a=key becomes a\ekey. The empty key sorts first.
    EXPECT_EQ(read_bytes(store_file()), "=\na\\ekey=x\\ey\\nz\\r\\\\\nab=3\nb=two\n");
    EXPECT_EQ(FileStore::get("a=key"), "x=y\nz\r\\");
    EXPECT_EQ(FileStore::get(""), "");
    EXPECT_EQ(FileStore::get("missing"), std::nullopt);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left beside the store";
}

TEST_F(FileStoreTest, ReadsHandWrittenFiles) {
    // The first bare = splits a line, so a=b=c gives b=c. A \r is dropped only before a \n, which
    // is why the last line, having no newline, keeps its own. An unknown escape yields the letter
    // itself, so \t\q reads as tq, and a lone backslash at the end of a line vanishes. Of two
    // equal keys the later wins.
    write_bytes(store_file(), "a=b=c\r\nt=\\t\\q\nend=x\\\nno equals sign\n\n=empty key\nv=\ndup=1\ndup=2\nlast=cr\r");
    struct Case { const char* key; std::optional<std::string> value; };
    const Case cases[] = {
        {"a", "b=c"}, {"t", "tq"}, {"end", "x"}, {"", "empty key"}, {"v", ""},
        {"dup", "2"}, {"last", "cr\r"}, {"no equals sign", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FileStore::get(c.key), c.value);
    }
    // The value is the one already read, yet the save puts the whole file in normal form: sorted,
    // escaped, with the line lacking = and the earlier dup gone.
    ASSERT_TRUE(FileStore::set("a", "b=c"));
    EXPECT_EQ(read_bytes(store_file()), "=empty key\na=b\\ec\ndup=2\nend=x\nlast=cr\\r\nt=tq\nv=\n");
}

TEST_F(FileStoreTest, RemoveRewritesOnlyWhenTheKeyWasThere) {
    ASSERT_TRUE(FileStore::set("only", "1"));
    EXPECT_FALSE(FileStore::remove("absent"));
    EXPECT_TRUE(FileStore::remove("only"));
    // Removing the last key leaves an empty file in place; the file itself is not deleted.
    EXPECT_TRUE(fs::exists(store_file()));
    EXPECT_EQ(read_bytes(store_file()), "");
    fs::remove(store_file());
    // With no file there is nothing to remove, and the attempt must not create one.
    EXPECT_FALSE(FileStore::remove("only"));
    EXPECT_FALSE(fs::exists(store_file()));
}

TEST_F(FileStoreTest, CreatesAMissingDirectoryPrivately) {
    auto nested = dir.path() / "deep" / "er";
    // The trailing slash checks that the folder name is accepted with or without one. The inner
    // ScopedEnv overrides the fixture's folder for the rest of the case.
    kuv::testing::ScopedEnv here{{"KUV_PREFS_DIR", nested.string() + "/"}};
    ASSERT_TRUE(FileStore::set("k", "v"));
    EXPECT_EQ(read_bytes(nested / "test.app.store"), "k=v\n");
    // Compares all permission bits, so any access for group or others fails the case.
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileStoreTest, ChoosesThePathFromTheEnvironment) {
    {
        // An empty id counts as missing and gives way to a built-in one.
        kuv::testing::ScopedEnv empty_id{{"KUV_APP_ID", ""}};
        EXPECT_EQ(preferences_path(), dir.path() / "dev.tamberly.kuv.app.store");
    }
    {
        kuv::testing::ScopedEnv traversal{{"KUV_APP_ID", "../../evil"}};
        auto path = preferences_path();
        ASSERT_TRUE(path);
        // Only the parent folder is pinned: whatever file name the id turns into, its dots and
        // slashes must not lead out of the folder.
        EXPECT_EQ(path->parent_path(), dir.path());
    }
    {
        // An empty KUV_PREFS_DIR counts as unset. Under the configuration home the application id
        // names a folder, not the file.
        kuv::testing::ScopedEnv config{{"KUV_PREFS_DIR", ""}, {"KUV_DATA_DIR", std::nullopt},
                                       {"XDG_CONFIG_HOME", dir.path().string()}};
        EXPECT_EQ(preferences_path(), dir.path() / "test.app" / "preferences.store");
        ASSERT_TRUE(FileStore::set("k", "v"));
        EXPECT_EQ(read_bytes(dir.path() / "test.app" / "preferences.store"), "k=v\n");
    }
    {
        kuv::testing::ScopedEnv nothing{{"KUV_PREFS_DIR", std::nullopt}, {"KUV_DATA_DIR", std::nullopt},
                                        {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}};
        // With no base folder there is no path, so writes report failure and reads find nothing.
        EXPECT_EQ(preferences_path(), std::nullopt);
        EXPECT_FALSE(FileStore::set("k", "v"));
        EXPECT_EQ(FileStore::get("k"), std::nullopt);
    }
}

// Each set has to read, change and save the file as one step; if two threads interleaved, the
// later save would drop the other's pair. The names are distinct, so 8 threads with 10 keys must
// leave 80 pairs, and t7k9 holds 7 * 9 = 63.
TEST_F(FileStoreTest, ConcurrentSetsKeepEveryPair) {
    constexpr int threads = 8;
    constexpr int keys_per_thread = 10;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int k = 0; k < keys_per_thread; ++k)
                EXPECT_TRUE(FileStore::set("t" + std::to_string(t) + "k" + std::to_string(k), std::to_string(t * k)));
        });
    for (auto& worker : workers) worker.join();
    auto pairs = FileStore::load();
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->size(), static_cast<std::size_t>(threads * keys_per_thread));
    EXPECT_EQ(FileStore::get("t7k9"), "63");
}

TEST_F(FileStoreTest, AnUnreadableFileIsKeptAndWritesFail) {
    // The bytes ff and fe never occur in UTF-8. A set that treated such a file as empty would
    // replace its content with the new pair alone, so refusing is what keeps it.
    const std::string not_utf8 = "k=\xff\xfe\n";
    write_bytes(store_file(), not_utf8);
    EXPECT_EQ(FileStore::get("k"), std::nullopt);
    EXPECT_FALSE(FileStore::set("other", "v"));
    EXPECT_FALSE(FileStore::remove("k"));
    EXPECT_EQ(read_bytes(store_file()), not_utf8);
}

TEST_F(FileStoreTest, AFileWithoutReadPermissionIsKept) {
    write_bytes(store_file(), "k=v\n");
    fs::permissions(store_file(), fs::perms::none);
    // The folder stays writable, so the refusal comes from the unreadable file: a save that went
    // on regardless would lose k.
    EXPECT_EQ(as_unprivileged_user(dir.path(), [] { return FileStore::set("other", "v"); }), false);
    // Restored so that the check below can read the file when the tests do not run as root.
    fs::permissions(store_file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_bytes(store_file()), "k=v\n");
}

TEST_F(FileStoreTest, WritesFailWhereTheDirectoryCannotBe) {
    write_bytes(dir.path() / "plain-file", "");
    // A regular file stands where a parent folder is needed, which stops root too, so no
    // unprivileged child is required.
    kuv::testing::ScopedEnv blocked{{"KUV_PREFS_DIR", (dir.path() / "plain-file" / "sub").string()}};
    EXPECT_FALSE(FileStore::set("k", "v"));
    EXPECT_EQ(FileStore::get("k"), std::nullopt);
}

TEST_F(FileStoreTest, AReadOnlyDirectoryRefusesWrites) {
    ASSERT_TRUE(FileStore::set("k", "v"));
    // Read and execute let the file be found and opened, but without write permission no entry can
    // be added or replaced in the folder.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(as_unprivileged_user(dir.path(), [] { return FileStore::get("k") == "v" && !FileStore::set("k", "w"); }),
              true)
        << "the file reads, the write is refused";
    // Given back before the fixture ends, as the folder's content could not be deleted without it.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(FileStore::get("k"), "v");
}

TEST_F(FileStoreTest, NeverWritesThroughAPlantedLink) {
    auto victim = dir.path() / "victim";
    write_bytes(victim, "k=old\n");
    fs::create_symlink(victim, store_file());
    ASSERT_TRUE(FileStore::set("k", "v"));
    // The save puts a regular file in place of the link and does not follow it, so the link's
    // target keeps its old bytes.
    EXPECT_EQ(read_bytes(victim), "k=old\n");
    EXPECT_EQ(read_bytes(store_file()), "k=v\n");
    EXPECT_FALSE(fs::is_symlink(store_file()));
}

// Two programs of one application change the same file at once: every
// change succeeds and none undoes another's.
TEST_F(FileStoreTest, TwoProcessesChangingTheFileAtOnceKeepEveryPair) {
    constexpr int rounds = 150;
    const auto write_rounds = [](std::string_view writer) {
        // Failures are counted instead of asserted, because a failed expectation in the child
        // would be recorded only in the child's copy of the test state.
        int failed = 0;
        for (int round = 0; round < rounds; ++round)
            if (!FileStore::set(std::string(writer) + std::to_string(round), std::to_string(round))) ++failed;
        return failed;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(write_rounds("child") == 0 ? 0 : 1);
    // The parent writes before it waits; waiting first would run the two writers one after the
    // other and test nothing.
    const int parent_failures = write_rounds("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(parent_failures, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's writes failed";
    const auto pairs = FileStore::load();
    ASSERT_TRUE(pairs);
    // 150 rounds from each writer under different names make 300 pairs; a lost update would lower
    // the count.
    EXPECT_EQ(pairs->size(), 2u * rounds) << "a change of one process was lost to the other";
    EXPECT_EQ(FileStore::get("child" + std::to_string(rounds - 1)), std::to_string(rounds - 1));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left beside the store";
}

// A save that finds no room fails and leaves the file as it was, with no
// temporary file beside it.
TEST_F(FileStoreTest, ASaveWithoutRoomFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(FileStore::set("k", "v"));
    // The 4096-byte value cannot fit in 64 bytes. With the signal ignored, set returns false and
    // the child exits with 1; 0 would mean the save went through, and 2 that the limit was not
    // set.
    EXPECT_EQ(with_room_for(64, false, [] { return FileStore::set("k", std::string(4096, 'w')); }), 1)
        << "the save is refused";
    EXPECT_EQ(read_bytes(store_file()), "k=v\n");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"test.app.store"});
}

// A writer killed inside its save leaves its temporary file; the next
// process to use the preferences removes it, and only what matches the
// temporary files' own pattern beside the preferences file.
TEST_F(FileStoreTest, TemporaryFilesOfAKilledSaveAreRemovedAtTheNextStart) {
    // Written by hand: this process has not used the preferences yet, as a
    // program that starts has not.
    write_bytes(store_file(), "k=v\n");
    // Here SIGXFSZ keeps its default action and ends the child in the middle of its write, before
    // it can clean up. The child's use of the store does not count as a use by this process.
    ASSERT_EQ(with_room_for(64, true, [] { return FileStore::set("k", std::string(4096, 'w')); }), -SIGXFSZ);
    ASSERT_EQ(folder_names(dir.path()).size(), 2u) << "the killed save's temporary file";
    // Each name misses the pattern in its own way: another ending, another store's name, something
    // after .tmp, or nothing in common.
    const std::vector<std::string> others = {"test.app.store.bak", "other.store.12.0123456789abcdef.tmp",
                                             "test.app.store.12.0123456789abcdef.tmp.keep", "notes.txt"};
    for (const auto& name : others) write_bytes(dir.path() / name, "not ours");
    // Matches the pattern without coming from the child just killed, so leftovers of other
    // processes must go too.
    write_bytes(dir.path() / "test.app.store.7.00000000000000ff.tmp", "k=old\n");

    // The first use in this process triggers the cleanup. Reading v shows that the old file stayed
    // in force and that k=old was not taken over.
    EXPECT_EQ(FileStore::get("k"), "v");
    auto expected = others;
    expected.emplace_back("test.app.store");
    std::ranges::sort(expected);
    EXPECT_EQ(folder_names(dir.path()), expected);
    EXPECT_EQ(read_bytes(store_file()), "k=v\n");
}

} // namespace
} // namespace kuv::preferences
