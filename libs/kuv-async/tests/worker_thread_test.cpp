/*
 * Checks that a worker body runs on its own named thread and that a panic in it leaves the process
 * running. Each body reports through a promise, and the test blocks on the matching future, which
 * also keeps the captured locals alive until the body has reported.
 */
#include <kuv/async/worker_thread.hpp>

#include <kuv/base/panic.hpp>

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>

namespace {

TEST(WorkerThread, RunsTheBodyOnANamedThreadOfItsOwn) {
    std::promise<std::pair<std::string, pthread_t>> seen;
    auto future = seen.get_future();
    const auto started = kuv::async::start_worker_thread("kuv-a-rather-long-name", [&seen] {
        // Room for 15 bytes and the terminating null, the longest name Linux holds.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen.set_value({name, pthread_self()});
    });
    ASSERT_TRUE(started.has_value());
    const auto [name, thread] = future.get();
    EXPECT_EQ(name, "kuv-a-rather-lo");  // the 15 bytes Linux keeps
    EXPECT_FALSE(pthread_equal(thread, pthread_self()));
}

TEST(WorkerThread, APanicEndsOnlyThatThread) {
    std::promise<void> reached;
    auto future = reached.get_future();
    ASSERT_TRUE(kuv::async::start_worker_thread("kuv-panics", [&reached] {
        // Reported before the throw, so the wait below ends even though the body never returns
        // normally.
        reached.set_value();
        throw kuv::Panic("boom");
    }));
    future.get();
    // The process goes on: another worker still starts and runs.
    std::promise<int> second;
    auto answer = second.get_future();
    ASSERT_TRUE(kuv::async::start_worker_thread("kuv-after", [&second] { second.set_value(7); }));
    EXPECT_EQ(answer.get(), 7);
}

}  // namespace
