/*
 * Checks that replacing a file installs the new content as a whole or leaves the old file as it
 * was. The tests look at the folder as well as the file, because a temporary file is written
 * beside the target and then renamed over it. They cover failures, writers racing each other, a
 * symbolic link in the target's place, and a writer killed halfway, whose leftover is then cleared
 * by remove_leftover_temporaries.
 */
#include <kuv/base/replace_file.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives bare names in whatever order the system lists them, so a caller expecting more than one
// has to sort or just count.
std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
    return entries;
}

TEST(ReplaceFile, WritesAPrivateFileAndLeavesNoTemporaryBehind) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "state";
    ASSERT_TRUE(kuv::replace_file(path, "first"));
    // The second call covers replacing an existing file, where the first one created it.
    ASSERT_TRUE(kuv::replace_file(path, "second"));
    EXPECT_EQ(kuv::testing::file_bytes(path), "second");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"state"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ReplaceFile, AFailedReplaceKeepsTheOldFile) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "state";
    ASSERT_TRUE(kuv::replace_file(path, "kept"));
    // A folder in the file's place cannot be renamed over.
    const auto occupied = dir.path() / "occupied";
    fs::create_directories(occupied / "inside");
    const auto refused = kuv::replace_file(occupied, "lost");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error());
    // A missing parent folder is an error and is not created.
    EXPECT_FALSE(kuv::replace_file(dir.path() / "missing-folder" / "state", "lost"));
    EXPECT_EQ(kuv::testing::file_bytes(path), "kept");
    // The two entries are state and occupied; a temporary file or a created missing-folder would
    // make a third.
    EXPECT_EQ(folder_entries(dir.path()).size(), 2u) << "no temporary file is left";
}

TEST(ReplaceFile, ConcurrentWritersEachInstallTheirOwnWholeContent) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "state";
    constexpr int writers = 4;
    constexpr int rounds = 100;
    std::atomic<int> failures{0};
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&, writer] {
            // Each writer fills its content with one letter of its own, 4096 times a for the first
            // and d for the fourth, so a mix of two writes shows as a second letter.
            const std::string mine(4096, static_cast<char>('a' + writer));
            for (int round = 0; round < rounds; ++round) {
                if (!kuv::replace_file(path, mine)) ++failures;
                // May be another writer's content, which is fine as long as it is whole. The file
                // always exists here, since this thread has just installed it and a rename leaves
                // no gap.
                const auto seen = kuv::testing::file_bytes(path);
                // The size is compared first, which also keeps front() from being called on an
                // empty string.
                if (seen.size() != mine.size() || seen.find_first_not_of(seen.front()) != std::string::npos) torn = true;
            }
        });
    }
    // Results are gathered in atomics and checked once the threads have ended.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(torn.load()) << "a reader saw a mix of two writes";
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{"state"});
}

TEST(ReplaceFile, NeverWritesThroughAPlantedLink) {
    kuv::testing::TempDir dir;
    const auto victim = dir.path() / "victim";
    std::ofstream(victim) << "precious";
    const auto path = dir.path() / "state";
    fs::create_symlink(victim, path);
    // A rename replaces the link itself; opening the path for writing would have followed it to
    // the victim.
    ASSERT_TRUE(kuv::replace_file(path, "new"));
    EXPECT_EQ(kuv::testing::file_bytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(kuv::testing::file_bytes(path), "new");
}

// A writer killed before its rename leaves its temporary file; only files
// of exactly that pattern, beside that file, are removed afterwards.
TEST(ReplaceFile, TheTemporaryFileOfAKilledWriterIsRemovedAndNothingElse) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "state";
    ASSERT_TRUE(kuv::replace_file(path, "kept"));
    // The writer is killed inside its write: past this size the kernel sends
    // SIGXFSZ, whose default action ends the process.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child lowers its own limit to 1024 bytes and then writes 8192. It leaves through _exit,
    // so it can never go on to run the remaining tests as a second process.
    if (writer == 0) {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        (void)kuv::replace_file(path, std::string(8192, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // A normal exit would mean the write was not cut short, and there would be no leftover to test
    // with.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const auto leftovers = folder_entries(dir.path());
    ASSERT_EQ(leftovers.size(), 2u) << "the file and the killed writer's temporary file";

    // Near misses, each off in one respect: an added suffix, capital hex digits, a letter in the
    // number, 15 hex digits for 16, no number, another file's name, and a missing dot.
    const std::vector<fs::path> others = {"state.bak", "state.12.0123456789abcdef.tmp.keep",
                                          "state.12.0123456789ABCDEF.tmp", "state.x1.0123456789abcdef.tmp",
                                          "state.12.0123456789abcde.tmp", "state..0123456789abcdef.tmp",
                                          "other.12.0123456789abcdef.tmp", "statex12.0123456789abcdef.tmp"};
    for (const auto& name : others) std::ofstream(dir.path() / name) << "not ours";
    // The folder and the link match the pattern by name but are not regular files, so both must
    // stay.
    fs::create_directory(dir.path() / "state.13.0123456789abcdef.tmp");
    fs::create_symlink(dir.path() / "state.bak", dir.path() / "state.14.0123456789abcdef.tmp");
    std::ofstream(dir.path() / "state.99.00000000000000ff.tmp") << "stray";

    // The two are the killed writer's file and state.99, a regular file that fits the pattern.
    EXPECT_EQ(kuv::remove_leftover_temporaries(path), 2u);
    auto expected = others;
    expected.insert(expected.end(), {"state", "state.13.0123456789abcdef.tmp", "state.14.0123456789abcdef.tmp"});
    auto remaining = folder_entries(dir.path());
    // Both lists are sorted because folder order is unspecified.
    std::ranges::sort(expected);
    std::ranges::sort(remaining);
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(kuv::testing::file_bytes(path), "kept");
}

}  // namespace

