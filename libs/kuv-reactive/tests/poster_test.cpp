/*
 * Checks that posting goes through the installed posters, from whichever thread, and ends up on a
 * running GLib main loop. The first installation stays for the whole process, so only the death
 * test, which starts a new one, can see the posters missing. The other cases queue work, run a
 * MainLoop until a closure quits it, and then compare what arrived. They run on the test's own
 * thread and not in run_fresh, so what they leave in its runtime has to be undone by hand.
 */
#include "glib_posters.hpp"
#include "reactive_test_support.hpp"

#include <kuv/reactive/reactive.hpp>

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// Owns a main loop on the default context and quits it when asked; a long
// guard timeout ends a test that would otherwise hang.
class MainLoop {
public:
    MainLoop() : m_loop(g_main_loop_new(nullptr, FALSE)) {
        m_guard = g_timeout_add_seconds(
            30,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
    }
    ~MainLoop() {
        // The guard may have fired and removed itself already, so it is looked up first and
        // destroyed only if still there. Left attached, it would later quit a freed loop.
        if (GSource* guard = g_main_context_find_source_by_id(nullptr, m_guard)) g_source_destroy(guard);
        g_main_loop_unref(m_loop);
    }
    void run() { g_main_loop_run(m_loop); }
    void quit() { g_main_loop_quit(m_loop); }

private:
    GMainLoop* m_loop;
    guint m_guard = 0;
};

// Exits with 7 and the panic text on standard error when `post` panics.
template <class F>
void exit_with_panic(F&& post) {
    try {
        post();
    } catch (const Panic& panic) {
        std::fputs(panic.what(), stderr);
        // _Exit skips static destructors and exit handlers, so the child reports just its code: 7
        // for a panic, 0 for none, and 1 from the closure that finds a poster already installed.
        std::_Exit(7);
    }
    std::_Exit(0);
}

TEST(PosterDeathTest, PostingBeforeInstallationPanics) {
    // Re-executed in a fresh process, where nothing is installed yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_panic([] {
                    if (main_poster_installed()) std::_Exit(1);
                    post_to_main([] {});
                }),
                ::testing::ExitedWithCode(7), "kuv-reactive: no main poster installed \\(backend not started\\)");
    EXPECT_EXIT(exit_with_panic([] { post_after(5, [] {}); }), ::testing::ExitedWithCode(7),
                "kuv-reactive: no delayed poster installed \\(backend not started\\)");
    EXPECT_EXIT(exit_with_panic([] { run_after(5, [] {}); }), ::testing::ExitedWithCode(7),
                "kuv-reactive: no delayed poster installed \\(backend not started\\)");
}

TEST(Poster, FirstInstallationWins) {
    testing::install_glib_posters();
    ASSERT_TRUE(main_poster_installed());
    ASSERT_TRUE(delayed_poster_installed());
    bool replacement_used = false;
    install_main_poster([&](OnceFn<void()>) { replacement_used = true; });
    MainLoop loop;
    bool ran = false;
    post_to_main([&] {
        ran = true;
        loop.quit();
    });
    EXPECT_FALSE(ran);  // queued, never run inside the call
    loop.run();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(replacement_used);
}

TEST(Poster, PostsFromManyThreadsRunOnceEachOnTheMainThread) {
    testing::install_glib_posters();
    constexpr int threads = 8;
    constexpr int posts_per_thread = 250;
    constexpr int total = threads * posts_per_thread * 2;
    const std::thread::id main_thread = std::this_thread::get_id();
    MainLoop loop;
    // No lock guards these: arrive has to run only on the thread of the loop, which all_on_main
    // checks.
    int received = 0;
    std::vector<int> per_post(static_cast<std::size_t>(threads * posts_per_thread * 2), 0);
    bool all_on_main = true;
    const auto arrive = [&](int slot) {
        all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
        ++per_post[static_cast<std::size_t>(slot)];
        if (++received == total) loop.quit();
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < posts_per_thread; ++i) {
                // Each turn owns two neighbouring slots, the even one for the direct post and the
                // odd one for the delayed post. Thread 1 at i = 2 gets (250 + 2) * 2 = 504 and
                // 505; the last slot is 3999.
                const int slot = (t * posts_per_thread + i) * 2;
                post_to_main([&, slot] { arrive(slot); });
                post_after(static_cast<std::uint32_t>(i % 3), [&, slot] { arrive(slot + 1); });
            }
        });
    }
    loop.run();
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(received, total);
    EXPECT_TRUE(all_on_main);
    // The total alone could hide a lost post behind a doubled one, so every slot must hold exactly
    // 1.
    EXPECT_EQ(std::ranges::count(per_post, 1), total);
}

TEST(Poster, WritesPostedFromAWorkerReachEffectsThroughTheIdleDrain) {
    testing::install_glib_posters();
    MainLoop loop;
    install_flush_scheduler([] { post_to_main([] { drain_effects(); }); });
    Owner scope = create_owner();
    with_owner(scope, [&] {
        Signal<int> progress{0};
        std::vector<int> seen;
        create_effect([&] {
            seen.push_back(progress.get());
            if (progress.get_untracked() == 3) loop.quit();
        });
        // The worker only posts; set itself runs on the loop's thread, where the signal's runtime
        // lives.
        std::thread worker([progress] {
            for (int step = 1; step <= 3; ++step) post_to_main([progress, step] { progress.set(step); });
        });
        loop.run();
        worker.join();
        // How many writes share a drain depends on timing: seen may be 0, 3 or 0, 1, 2, 3, so only
        // both ends are fixed.
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 3);
    });
    // The effect refers to locals of this test, and the scheduler would stay installed on this
    // thread, so both go before the next case.
    dispose_owner(scope);
    install_flush_scheduler(nullptr);
}

TEST(Poster, RunAfterFiresInDeadlineOrderOnTheMainLoop) {
    testing::install_glib_posters();
    MainLoop loop;
    std::vector<std::string> order;
    run_after(60, [&] {
        order.push_back("A");
        loop.quit();
    });
    run_after(20, [&] { order.push_back("B"); });
    run_after(20, [&] { order.push_back("C"); });
    loop.run();
    // A was requested first but is due last and ends the loop; B and C share a delay and keep
    // their request order.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "A"}));
}

} // namespace
} // namespace kuv
