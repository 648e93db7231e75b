#include <kuv/base/replace_file.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
    return entries;
}

TEST(ReplaceFile, WritesAPrivateFileAndLeavesNoTemporaryBehind) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "state";
    ASSERT_TRUE(kuv::replace_file(path, "first"));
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
    EXPECT_FALSE(kuv::replace_file(dir.path() / "missing-folder" / "state", "lost"));
    EXPECT_EQ(kuv::testing::file_bytes(path), "kept");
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
            const std::string mine(4096, static_cast<char>('a' + writer));
            for (int round = 0; round < rounds; ++round) {
                if (!kuv::replace_file(path, mine)) ++failures;
                const auto seen = kuv::testing::file_bytes(path);
                if (seen.size() != mine.size() || seen.find_first_not_of(seen.front()) != std::string::npos) torn = true;
            }
        });
    }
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
    ASSERT_TRUE(kuv::replace_file(path, "new"));
    EXPECT_EQ(kuv::testing::file_bytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(kuv::testing::file_bytes(path), "new");
}

}  // namespace
