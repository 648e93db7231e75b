/*
 * Checks how lifecycle phases reach their handlers and what is written when the process ends.
 * Handlers go into a table by phase, and lifecycle() runs them in order, containing a failure so
 * that the rest still run. Most tests use a fresh core or a fresh thread, because handlers and
 * warnings are kept per thread. Phases that run once per process, and the memory profile, need a
 * child process each. The remaining tests cover the exit report: title, version, uptime, resident
 * memory and the optional profile line.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/exit_report.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/task.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::ScopedEnv;
using kuv::testing::with_fresh_core;

// Phases that run once per process are tried in a child process, whose
// verdict is its exit code.
void in_child(const std::function<bool()>& scenario) {
    // _Exit ends the child at once, without static destructors or atexit handlers. Only the exit
    // code gets back to the parent, so a scenario must return its verdict as a bool; a failed
    // EXPECT inside it would not reach the parent's result.
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Lowers the log threshold to Info for one scope and restores it after. The member initializer
// reads the old threshold before the constructor body changes it, so `saved` holds the caller's
// level.
struct InfoLevel {
    log::Level saved = log::threshold();
    InfoLevel() { log::set_threshold(log::Level::Info); }
    ~InfoLevel() { log::set_threshold(saved); }
};

TEST(Lifecycle, HandlersRunInOrderAndAFailureIsContained) {
    with_fresh_core([](FreshCore&) {
        InfoLevel level;
        log::Capture capture;
        std::vector<int> ran;
        on_lifecycle(LifecyclePhase::WillResignActive, [&] { ran.push_back(1); });
        on_lifecycle(LifecyclePhase::WillResignActive, [&] {
            ran.push_back(2);
            // The failure of the second handler must not keep the third from running.
            throw std::runtime_error("broken");
        });
        on_lifecycle(LifecyclePhase::WillResignActive, [&] {
            ran.push_back(3);
            // A handler added while its phase is running waits for the next run: the first round
            // gives 1, 2, 3 and the second adds 1, 2, 3, 4. The third handler registers one more
            // in that second round, which again does not run in it.
            on_lifecycle(LifecyclePhase::WillResignActive, [&] { ran.push_back(4); });
        });
        lifecycle(LifecyclePhase::WillResignActive);
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
        // Read before the second round, in which the second handler throws again.
        EXPECT_EQ(capture.messages("kuv_core::lifecycle"),
                  (std::vector<std::string>{
                      "an on_lifecycle(WillResignActive) handler panicked and was contained — the app continues."}));
        lifecycle(LifecyclePhase::WillResignActive);
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 1, 2, 3, 4}));
    });
}

TEST(Lifecycle, AHandlerPanickingInsideADrainLeavesTheRuntimeUsable) {
    with_fresh_core([](FreshCore&) {
        log::Capture capture;
        Signal<int> source{0};
        std::vector<int> later;
        // Created first, so on the write of 1 it throws before the effect below has seen the
        // value.
        create_effect([&] {
            if (source.get() == 1) throw std::runtime_error("in the drain");
        });
        create_effect([&] { later.push_back(source.get()); });
        on_lifecycle(LifecyclePhase::DidEnterBackground, [&] {
            // The write only queues the effects here; drain_effects runs them inside the handler,
            // so the exception leaves the drain and then the handler, and is contained by
            // lifecycle().
            source.set(1);
            drain_effects();  // a handler that wants its effects applied before it goes on
        });
        lifecycle(LifecyclePhase::DidEnterBackground);
        EXPECT_EQ(capture.messages("kuv_core::lifecycle").back(),
                  "an on_lifecycle(DidEnterBackground) handler panicked and was contained — the app continues.");
        EXPECT_EQ(later, (std::vector<int>{0}));  // dropped with the failing drain

        // A write outside a handler runs its effects at once. The 2 arrives and the 1 never does,
        // which shows that the broken drain neither blocks later ones nor leaves old work behind.
        source.set(2);
        EXPECT_EQ(later, (std::vector<int>{0, 2}));
    });
}

TEST(LifecycleTable, HandsOutCopiesInRegistrationOrderAndListsPhasesInOrder) {
    kuv::testing::on_fresh_thread([] {
        EXPECT_TRUE(lifecycle_table::registered_phases().empty());
        // Handlers are shared pointers, so the comparison below is by identity: it proves that
        // these very two objects come back, in the order they were registered.
        const auto first = std::make_shared<const std::function<void()>>([] {});
        const auto second = std::make_shared<const std::function<void()>>([] {});
        on_lifecycle(LifecyclePhase::DidLaunch, first);
        on_lifecycle(LifecyclePhase::DidLaunch, second);
        // Registered last, yet listed first below: phases come in their own order, not in the
        // order of registration. The same handler may stand under two phases.
        on_lifecycle(LifecyclePhase::WillLaunch, first);
        EXPECT_EQ(lifecycle_table::handlers_for(LifecyclePhase::DidLaunch), (std::vector<LifecycleHandler>{first, second}));
        EXPECT_TRUE(lifecycle_table::handlers_for(LifecyclePhase::DidBecomeActive).empty());
        EXPECT_EQ(lifecycle_table::registered_phases(),
                  (std::vector<LifecyclePhase>{LifecyclePhase::WillLaunch, LifecyclePhase::DidLaunch}));
    });
}

TEST(Lifecycle, QueuedLifecycleEventsEnterTheirPhase) {
    with_fresh_core([](FreshCore&) {
        int active = 0;
        on_lifecycle(LifecyclePhase::DidBecomeActive, [&] { ++active; });
        // The payload number selects the phase: 2 is DidBecomeActive, and 200 matches no phase and
        // is dropped. The count is already 1 when post_event returns, with no separate drain.
        post_event(std::nullopt, ev::Lifecycle{2});
        post_event(std::nullopt, ev::Lifecycle{200});
        EXPECT_EQ(active, 1);
    });
}

TEST(Lifecycle, UndeliveredPhasesAreWarnedAboutOncePerThread) {
    with_fresh_core([](FreshCore&) {
        InfoLevel level;
        log::Capture capture;
        // Two handlers for the same undelivered phase give one warning, and DidLaunch gives none,
        // so exactly one message is expected.
        on_lifecycle(LifecyclePhase::WillEnterForeground, [] {});
        on_lifecycle(LifecyclePhase::WillEnterForeground, [] {});
        on_lifecycle(LifecyclePhase::DidLaunch, [] {});
        const auto messages = capture.messages("kuv_core::lifecycle");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("an `on_lifecycle(WillEnterForeground)` handler was registered, but this "
                                            "backend never delivers that phase"))
            << messages[0];
    });
}

TEST(Lifecycle, HandlersRegisteredBeforeTheTreeAreCheckedAtMount) {
    kuv::testing::on_fresh_thread([] {
        InfoLevel level;
        log::Capture capture;
        EXPECT_FALSE(lifecycle_supported(LifecyclePhase::DidEnterBackground));
        EXPECT_TRUE(lifecycle_supported(LifecyclePhase::WillTerminate));
        on_lifecycle(LifecyclePhase::DidEnterBackground, [] {});
        // Before a tree is installed the registration stays silent; the warning comes from the
        // check after the install. The second check must add nothing.
        EXPECT_TRUE(capture.messages("kuv_core::lifecycle").empty());
        install_tree(std::make_unique<kuv::testing::HeadlessTree>());
        check_lifecycle_handlers();
        check_lifecycle_handlers();
        EXPECT_EQ(capture.messages("kuv_core::lifecycle").size(), 1u);
        install_tree(nullptr);
    });
}

TEST(LifecycleOnce, WillTerminateEndsTasksAndRunsOncePerProcess) {
    in_child([] {
        bool ok = true;
        kuv::testing::with_fresh_core([&](FreshCore&) {
            int runs = 0;
            // Starts as true, so a handler that never runs cannot pass for one that saw the task
            // ended.
            bool task_live_in_handler = true;
            // The task always answers Pending and so never finishes by itself. If it is gone when
            // the handler looks, termination ended it before running the handlers.
            const auto id = task::spawn([](Context&) { return Poll::Pending; });
            on_lifecycle(LifecyclePhase::WillTerminate, [&] {
                ++runs;
                task_live_in_handler = task::is_live(id);
            });
            lifecycle(LifecyclePhase::WillTerminate);
            lifecycle(LifecyclePhase::WillTerminate);
            ok = runs == 1 && !task_live_in_handler;
        });
        return ok;
    });
}

TEST(LifecycleOnce, DidExitRunsOnceAndWritesOneReport) {
    in_child([] {
        // Unsets the profile variable, since a profile line would add text and regex_match accepts
        // only a match of the whole message.
        ScopedEnv env{{"KUV_MEMORY_PROFILE", std::nullopt}};
        InfoLevel level;
        log::Capture capture;
        int runs = 0;
        on_lifecycle(LifecyclePhase::DidExit, [&] { ++runs; });
        note_launch("Ostrel", "1.0.2");
        lifecycle(LifecyclePhase::DidExit);
        lifecycle(LifecyclePhase::DidExit);
        const auto reports = capture.messages("kuv_core::lifecycle");
        // The uptime pattern leaves just the last digit open, so the run must stay under ten
        // seconds. The memory figure varies and is checked for its two decimals only.
        static const std::regex expected(
            R"(Clean exit for Ostrel v1\.0\.2 \(release\) after 00:00:0\d\. Memory usage: \d+\.\d\d MB)");
        return runs == 1 && reports.size() == 1 && std::regex_match(reports[0], expected);
    });
}

TEST(LifecycleOnce, WithoutInfoDidExitRunsHandlersButWritesNoReport) {
    in_child([] {
        // The level is not restored, since the child process ends with the scenario. Looking at
        // all records, not just those of one target, shows that nothing at all was logged.
        log::set_threshold(log::Level::Warn);
        log::Capture capture;
        int runs = 0;
        on_lifecycle(LifecyclePhase::DidExit, [&] { ++runs; });
        lifecycle(LifecyclePhase::DidExit);
        return runs == 1 && capture.records().empty();
    });
}

TEST(ExitReport, NamesVersionsAndUptime) {
    struct Case {
        std::string title;
        std::optional<std::string> version;
        std::optional<std::string> env_version;
        std::string prefix;
    };
    // The version given to note_launch wins over the environment: 1.0.2 is reported although
    // KUV_APP_VERSION is 9. With std::nullopt the environment's 2.0 is used instead. Each prefix
    // stops before the last digit of the seconds, which depends on timing.
    const Case cases[] = {
        {"Ostrel", "1.0.2", "9", "Clean exit for Ostrel v1.0.2 (release) after 00:00:0"},
        {"", "1.0.2", std::nullopt, "Clean exit for the app v1.0.2 (release) after 00:00:0"},
        {"Ostrel", "", "2.0", "Clean exit for Ostrel (release) after 00:00:0"},
        {"Ostrel", std::nullopt, "2.0", "Clean exit for Ostrel v2.0 (release) after 00:00:0"},
        {"Ostrel", std::nullopt, "", "Clean exit for Ostrel (release) after 00:00:0"},
    };
    ScopedEnv no_profile{{"KUV_MEMORY_PROFILE", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Set before note_launch and kept until after exit_report, so the row holds whichever of
        // the two reads the variable.
        ScopedEnv env{{"KUV_APP_VERSION", c.env_version}};
        note_launch(c.title, c.version);
        EXPECT_TRUE(exit_report().starts_with(c.prefix)) << exit_report();
    }
}

TEST(ExitReport, UptimeIsHoursMinutesSeconds) {
    EXPECT_EQ(format_uptime(0), "00:00:00");
    // 725 seconds are 12 * 60 + 5. The last row, 100 * 3600 seconds, shows that hours neither wrap
    // into days nor stop at two digits.
    EXPECT_EQ(format_uptime(725), "00:12:05");
    EXPECT_EQ(format_uptime(3599), "00:59:59");
    EXPECT_EQ(format_uptime(360'000), "100:00:00");
}

TEST(ExitReport, ResidentMemoryIsTheSecondStatmFieldInBytes) {
    auto from_statm = [] {
        std::ifstream file("/proc/self/statm");
        std::uint64_t size = 0, resident = 0;
        file >> size >> resident;
        // The fields of statm count pages, so the second one is multiplied by the page size to get
        // bytes.
        return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    };
    // The measured value is taken between two readings of the same source and may lie up to 1 MiB
    // outside them.
    const auto before = from_statm();
    const auto measured = resident_memory();
    const auto after = from_statm();
    ASSERT_TRUE(measured.has_value());
    // Allocation between the readings may move the figure a little.
    EXPECT_GE(*measured + (1u << 20), std::min(before, after));
    EXPECT_LE(*measured, std::max(before, after) + (1u << 20));
    EXPECT_GT(*measured, 0u);
}

TEST(MemoryProfile, OnlyExactlyOneStartsIt) {
    in_child([] {
        // Near misses of "1", including one with a trailing space, must all leave the profile off.
        // Then report has nothing to give, even though it is handed an end reading of 1,000,000
        // bytes.
        for (const char* value : {"true", "11", "1 "}) {
            ScopedEnv env{{"KUV_MEMORY_PROFILE", value}};
            memory_profile::start();
        }
        return !memory_profile::report(1'000'000).has_value();
    });
}

TEST(MemoryProfile, AShortRunCountsTheStartSampleAndTheEndReading) {
    in_child([] {
        // Must be set before note_launch, which starts the profile; nothing here calls start
        // directly.
        ScopedEnv env{{"KUV_MEMORY_PROFILE", "1"}};
        note_launch("Ostrel", "1.0.2");
        // The run is shorter than the one-second interval, so the two samples are the one taken at
        // the start and the reading passed in here.
        const auto text = memory_profile::report(resident_memory());
        static const std::regex expected(
            R"(Memory profile: min \d+\.\d\d MB, max \d+\.\d\d MB, avg \d+\.\d\d MB, end \d+\.\d\d MB \(2 samples; 1s interval\))");
        const bool first = text && std::regex_match(*text, expected);
        const auto report = exit_report();
        // A finished profile takes no further reading.
        return first && report.ends_with(". " + *text);
    });
}

} // namespace
} // namespace kuv
