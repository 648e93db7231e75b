// A writer process is killed at random moments; every edit it reported as
// committed must survive, and the file must stay intact.
#include "store_fixture.hpp"

#include <fmt/format.h>

#include <csignal>
#include <poll.h>
#include <cstdio>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel {
namespace {

using namespace fixtures;

// The child: creates documents titled "round:0", "round:1", ... and reports
// each number on the pipe once its transaction has committed.
[[noreturn]] void write_until_killed(const std::filesystem::path& file, int round, int report_fd) {
    auto store = open_store(file_options(file));
    if (!store) _exit(2);
    for (std::uint64_t n = 0;; ++n) {
        auto driver = store->container->driver();
        auto created = create_document(**driver, DocumentKind::Task, {{"title", fmt::format("{}:{}", round, n)}}, store->actor);
        if (!created) _exit(3);
        const std::string line = std::to_string(n) + "\n";
        if (write(report_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    }
}

// The numbers the child reported, read until the pipe closes.
std::vector<std::uint64_t> read_reports(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    std::vector<std::uint64_t> numbers;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        numbers.push_back(std::stoull(text.substr(start, end - start)));
    }
    return numbers;
}

TEST(CrashSafety, CommittedEditsSurviveSigkill) {
    kuv::testing::TempDir dir;
    const auto file = dir.path() / "ostrel-v1.sqlite";
    std::mt19937 random(20261214);
    std::size_t committed_before = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_fds[0]);
            write_until_killed(file, round, pipe_fds[1]);
        }
        close(pipe_fds[1]);
        // Kill at a random moment after the first commit, so every round has
        // something to check even on a slow machine.
        pollfd ready{pipe_fds[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 30000), 1) << "the writer reported nothing";
        usleep(std::uniform_int_distribution<useconds_t>(1000, 300000)(random));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        const auto reported = read_reports(pipe_fds[0]);
        close(pipe_fds[0]);

        auto store = open_store(file_options(file));
        ASSERT_TRUE(store) << store.error().to_string();
        {
            auto driver = store->container->driver();
            std::string check;
            ASSERT_TRUE((*driver)->query("PRAGMA integrity_check", {}, [&](const kuv::persistence::SqlRow& row) {
                check = row.get(0).as_text().value_or("?");
            }));
            EXPECT_EQ(check, "ok");
        }
        auto documents = load_documents(*store->container);
        ASSERT_TRUE(documents) << documents.error().to_string();
        std::set<std::string> titles;
        EXPECT_TRUE(documents->unreadable.empty());
        for (const auto& [_, doc] : documents->documents) titles.insert(doc.get("title"));
        ASSERT_FALSE(reported.empty());
        for (std::uint64_t n : reported) EXPECT_TRUE(titles.contains(fmt::format("{}:{}", round, n))) << n;
        // At most the one edit in flight when the writer died is there unreported.
        committed_before += reported.size();
        EXPECT_GE(titles.size(), committed_before);
        EXPECT_LE(titles.size(), committed_before + static_cast<std::size_t>(round) + 1);
    }
}

} // namespace
} // namespace ostrel
