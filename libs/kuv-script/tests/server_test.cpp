// The automation server on loopback, driven by a small client on its own
// thread while the test thread plays the main loop.
#include <kuv/script/engine.hpp>
#include <kuv/script/testing/driver.hpp>

#include <kuv/base/log.hpp>
#include <kuv/testing/loopback_port.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;
using kuv::script::Json;

// The suite's shared server, the driver's default argument and the server started in the sampler
// thread test all take this one value, so a step is refused for its token only where a test passes
// another, as "guess" does.
constexpr std::string_view token = "s3cret";

// The token this process's engine serves.
class Driver : public kuv::script::testing::ScriptDriver {
public:
    // A fatal ASSERT cannot be used in a constructor, so a failed connection is recorded here and
    // the test carries on to its own reads.
    explicit Driver(int port) : ScriptDriver(port) { EXPECT_TRUE(connected()) << "the server did not listen"; }
    Json ask(const Json& step, std::string_view with_token = token) { return ScriptDriver::ask(step, with_token); }
};

// One server, started once, serves the tests that connect to `port`. Steps that touch the tree
// need the main loop, so a test either goes through drive() or leaves the loop idle on purpose.
class AutomationServer : public kuv::testing::CoreTest {
protected:
    static void SetUpTestSuite() {
        // The posters that the other suites of this process install: the
        // first installed stays for the life of the process.
        kuv::testing::install_glib_posters();
        // Static, so the reservation outlives this function and holds for as long as the server
        // may use the port.
        static const kuv::testing::ReservedLoopbackPort reserved;
        port = reserved.port();
        // The variables are scoped to this function, so start() has to be called while `env` is
        // alive.
        kuv::testing::ScopedEnv env{{"KUVSCRIPT_PORT", std::to_string(port)}, {"KUVSCRIPT_TOKEN", std::string(token)}};
        kuv::script::start();
    }

    // Runs the driver on its own thread while this thread plays the main loop.
    template <class F>
    void drive(F&& driver) {
        // The async policy forces a real thread. A deferred task would never report ready, and the
        // loop below would spin for ever.
        auto done = std::async(std::launch::async, std::forward<F>(driver));
        while (done.wait_for(5ms) != std::future_status::ready) kuv::testing::run_pending_jobs();
        // get() rethrows on the test thread whatever the driver threw, such as a JSON parse error.
        done.get();
    }

    // Static, so the captureless driver lambdas can read it. It is written before any of their
    // threads start.
    static inline int port = 0;
};

// All four exchanges share one connection, so a refusal that closed it would break the reads after
// it. A bare newline counts as a line and gets an answer too.
TEST_F(AutomationServer, AnswersEveryLineInOrderAndKeepsTheConnectionOnRefusals) {
    drive([] {
        Driver driver(port);
        driver.send("\n");
        const Json empty = Json::parse(*driver.line());
        EXPECT_TRUE(empty["error"].get<std::string>().starts_with("bad request: ")) << empty;
        const Json wrong = driver.ask({{"op", "wait_idle"}}, "guess");
        EXPECT_EQ(wrong["error"], "bad token");
        EXPECT_EQ(wrong["retryable"], false);
        const Json idle = driver.ask({{"op", "wait_idle"}});
        EXPECT_EQ(idle["ok"], true) << idle;
        EXPECT_FALSE(idle.contains("fast_animations")) << "no step sets it";
        const Json usage = driver.ask({{"op", "memory_usage"}});
        EXPECT_EQ(usage["ok"], true) << usage;
        EXPECT_EQ(usage["data"]["metric"], "resident_set");
    });
}

TEST_F(AutomationServer, AStepWaitsForItsElementUntilItsTimeOut) {
    drive([] {
        Driver driver(port);
        const auto started = std::chrono::steady_clock::now();
        const Json answer = driver.ask({{"op", "wait_for"}, {"id", "corvane_donate"}, {"timeout_secs", 0.4}});
        EXPECT_EQ(answer["error"], "no element \"corvane_donate\"");
        EXPECT_EQ(answer["retryable"], true);
        // Only a lower bound is checked, so a slow machine cannot fail this. The clock starts
        // before the request is sent.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms) << "retried until the time-out";
    });
}

// drive() is left out here: this thread blocks in get() without running jobs, which is the stall
// the server must notice.
TEST_F(AutomationServer, AStalledMainThreadIsReportedAndTheAbandonedStepNeverRuns) {
    kuv::testing::ScopedEnv env{{"KUV_SCRIPT_MAIN_TIMEOUT_SECS", "0.2"}};
    auto driver = std::async(std::launch::async, [] {
        Driver driver(port);
        return driver.ask({{"op", "wait_for"}, {"id", "corvane_news"}, {"timeout_secs", 1}});
    });
    // The main loop does not run while the step waits.
    const Json answer = driver.get();
    EXPECT_EQ(answer["main_thread_stalled"], true) << answer;
    EXPECT_EQ(answer["retryable"], false);
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("main thread did not respond within 1s")) << answer;
    // The count is taken before the queue is drained, because draining is what would give the
    // abandoned step its chance to run. Comparing with an earlier count allows for operations the
    // fixture has already recorded.
    const auto before = record->operations.size();
    kuv::testing::run_pending_jobs();
    EXPECT_EQ(record->operations.size(), before) << "the abandoned step touched the tree";
}

TEST_F(AutomationServer, MemoryWatchSamplesOnTheConnection) {
    drive([] {
        Driver driver(port);
        // The two values lie just outside the range, under 100 and over 60000. Zero is allowed and
        // serves below as the stop.
        for (int interval : {50, 60001}) {
            const Json refused = driver.ask({{"op", "memory_watch"}, {"interval_ms", interval}});
            EXPECT_EQ(refused["error"], "memory_watch interval must be 0 or 100..60000 ms");
        }
        // Sent raw and not through ask(), because the first line back is a sample and the answer
        // comes second.
        driver.send(Json{{"token", token}, {"step", {{"op", "memory_watch"}, {"interval_ms", 100}}}}.dump() + "\n");
        const Json first = Json::parse(*driver.line());
        EXPECT_EQ(first["memory_sample"]["metric"], "resident_set") << first;
        EXPECT_EQ(Json::parse(*driver.line())["ok"], true) << "the answer after the first sample";
        EXPECT_TRUE(Json::parse(*driver.line()).contains("memory_sample")) << "a sample from the sampler";
        driver.send(Json{{"token", token}, {"step", {{"op", "memory_watch"}, {"interval_ms", 0}}}}.dump() + "\n");
        // Samples may be on their way; the stop ends with the last sample, then the answer.
        for (;;) {
            const Json line = Json::parse(*driver.line());
            if (!line.contains("memory_sample")) {
                EXPECT_EQ(line["ok"], true);
                break;
            }
        }
    });
}

// A server of its own, since this one ends: the system refuses the
// sampler's thread.
TEST_F(AutomationServer, ASamplerThreadTheSystemRefusesEndsTheServerThreadAloneWithItsLogLine) {
    const kuv::log::Capture log;
    const kuv::testing::ReservedLoopbackPort own_port;
    // Throws what std::thread's constructor throws when no thread can be started. The return type
    // is spelled out because a body that only throws would be deduced as void.
    const auto refuse = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    // The lambda borrows `own_port` and `refuse`. Both are declared earlier, and the future's
    // destructor waits for the thread, so they outlive it.
    auto server = std::async(std::launch::async,
                             [&] { kuv::script::serve(static_cast<std::uint16_t>(own_port.port()), std::string(token), refuse); });
    {
        Driver driver(own_port.port());
        driver.send(Json{{"token", token}, {"step", {{"op", "memory_watch"}, {"interval_ms", 100}}}}.dump() + "\n");
        const Json first = Json::parse(*driver.line());
        EXPECT_EQ(first["memory_sample"]["metric"], "resident_set") << "the first sample is written before the thread";
        EXPECT_EQ(driver.line(), std::nullopt) << "no answer: the connection closed with the server";
    }
    // The minute is only a ceiling, as wait_for returns once the thread ends.
    ASSERT_EQ(server.wait_for(60s), std::future_status::ready) << "the server thread ended";
    // A system_error that escaped serve() would be rethrown here.
    EXPECT_NO_THROW(server.get());
    EXPECT_EQ(log.messages("kuv_script"),
              std::vector<std::string>{"kuv-script: the automation server stopped: failed to spawn thread"});
    EXPECT_FALSE(kuv::testing::accepts_connections(own_port.port())) << "nothing listens any more";
}

TEST_F(AutomationServer, BadBytesAndEndlessLinesCloseTheConnectionAndTheNextDriverIsServed) {
    drive([] {
        {
            Driver driver(port);
            // The bytes 0xFF and 0xFE never occur in valid UTF-8.
            driver.send("\xff\xfe\n");
            EXPECT_EQ(driver.line(), std::nullopt);
        }
        {
            Driver driver(port);
            // Two MiB of spaces without a newline: the line never ends, so the server has to give
            // up on its length.
            driver.send(std::string(2 * 1024 * 1024, ' '));
            EXPECT_EQ(driver.line(), std::nullopt);
        }
        Driver driver(port);
        EXPECT_EQ(driver.ask({{"op", "wait_idle"}})["ok"], true);
    });
}

}  // namespace
