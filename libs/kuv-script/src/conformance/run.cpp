// The "tests" and "run_tests" steps. A run is a main-thread task that runs
// the selected tests one after the other; it suspends only while a test
// waits, so further requests are served meanwhile, and "run_tests" answers
// "tests running" until the report is there.
#include "lib/steps.hpp"
#include "run_parts.hpp"

#include <kuv/script/conformance.hpp>

#include <kuv/automation/capabilities.hpp>
#include <kuv/automation/conformance.hpp>
#include <kuv/base/base64.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/flow_task.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/spec/placeholder.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace kuv::script::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double default_limit_secs = 30;

// Shared by the task that fills it and by the thread's slot, from which run_tests takes the
// report.
struct ConformanceRun {
    ConformanceReport report;
    bool finished = false;
};

struct RunSettings {
    ShotPolicy shots = ShotPolicy::on_failure;
    // Empty leaves the default limit in force. A positive value applies to tests that have no
    // limit of their own.
    std::optional<double> case_timeout_secs;
};

// The run in progress, or the finished run whose report was not collected.
struct CurrentRun {
    std::shared_ptr<ConformanceRun> run;
};

// One slot per thread, so a run is seen only by requests handled on the thread that started it.
constinit thread_local ThreadSlot<CurrentRun> t_current_run{
    "kuv: conformance run used during or after its thread's teardown"};

// Keeps a test when at least one pattern matches its display name; an empty filter keeps them all.
// The order of the tests does not change.
std::vector<TestRecord> select_tests(std::vector<TestRecord> tests, const std::vector<std::string>& filter) {
    if (filter.empty()) return tests;
    std::erase_if(tests, [&](const TestRecord& test) {
        return std::ranges::none_of(filter, [&](const std::string& pattern) {
            return filter_matches(pattern, test.display_name);
        });
    });
    return tests;
}

// An empty result means no limit at all. The negated comparison below also sends a NaN run limit
// down that path.
std::optional<std::uint32_t> limit_ms(const TestRecord& test, const RunSettings& settings) {
    // A run limit of zero or less turns every limit off.
    if (settings.case_timeout_secs && !(*settings.case_timeout_secs > 0)) return std::nullopt;
    // The test's own limit wins over the run's, and the default applies when neither is set: a run
    // limit of 5 with a test limit of 0.25 gives 250 ms.
    return clamped_ms(test.time_limit_secs.value_or(settings.case_timeout_secs.value_or(default_limit_secs)));
}

// Why the test cannot run here: a capability or a probe the toolkit lacks.
std::optional<std::string> unsupported_reason(const TestRecord& test) {
    // The first unsupported capability is the one reported. Partial support does not stop the
    // test.
    for (const Cap cap : test.required_caps)
        if (tree::capability(cap) == SupportLevel::Unsupported)
            return fmt::format("Cap::{} is Unsupported on this toolkit", cap_name(cap));
    if (auto probe = conformance::unsupported_requirement(test))
        return fmt::format("{} is Unsupported on this toolkit", *probe);
    return std::nullopt;
}

// A proved kind that this toolkit drew as a placeholder.
std::optional<std::string> placeholder_kind(const TestRecord& test) {
    const auto drawn = placeholder::recorded_kinds();
    for (const std::string& proof : test.proves) {
        if (!proof.starts_with("kind:")) continue;
        // The prefix is five characters long, so "kind:slider" is looked up as "slider".
        const std::string kind = proof.substr(5);
        if (std::ranges::find(drawn, kind) != drawn.end()) return kind;
    }
    return std::nullopt;
}

// The test future under its time limit: polled first, the timer only while
// it is pending, so the limit counts from the test's first wait. A failure
// escaping the test ends it as failed.
class LimitedTest final : public async::Pollable<TestOutcome> {
public:
    LimitedTest(async::Awaitable<TestOutcome> test, std::optional<std::uint32_t> limit_ms)
        : m_test(std::move(test)), m_limit_ms(limit_ms) {}

    std::optional<TestOutcome> poll(const async::Waker& waker) override {
        try {
            // A test that completes in the same poll in which its limit has passed still counts
            // with its own outcome.
            if (auto outcome = m_test->poll(waker)) return outcome;
        } catch (...) {
            return std::unexpected("panicked: " + panic_message(std::current_exception()));
        }
        if (!m_limit_ms) return std::nullopt;
        // Made once and polled right away, because a delay starts counting at its first poll. The
        // test and the timer get the same waker, so either one can resume the run.
        if (!m_timer) m_timer = delay(*m_limit_ms);
        if (!m_timer->poll(waker)) return std::nullopt;
        // Releases the pending test before the timeout is reported. The pointer is null from here
        // on, so this object must not be polled again.
        m_test.reset();
        // Dividing by a floating-point number keeps the fraction: 1500 ms is passed on as 1.5.
        return std::unexpected(fmt::format("timed out after {} s", decimal_text(*m_limit_ms / 1000.0)));
    }

private:
    async::Awaitable<TestOutcome> m_test;
    std::optional<std::uint32_t> m_limit_ms;
    async::Awaitable<bool> m_timer;
};

// A gui test is set up through begin_test, a drain of the effects, a WaitIdle step and its listed
// screenshots; a headless test goes straight to its body. A setup step that fails ends the test
// with that step's outcome, so the body does not run.
async::Flow<TestOutcome> run_one_test(TestRecord test, std::shared_ptr<EngineTestDriver> driver) {
    if (!test.headless) {
        if (!conformance::begin_test(test))
            co_return std::unexpected(
                "the app shows no test host: root its test build in `kuv::test_host(..)` (docs/testing.md)");
        drain_effects();
        auto settle = driver->run(test_step::WaitIdle{});
        if (TestOutcome settled = co_await std::move(settle); !settled) co_return settled;
        // A note taken here fails the test even though the settling step passed.
        if (auto panic = conformance::take_note()) co_return std::unexpected("the page panicked: " + *panic);
        for (const std::string& name : test.shots) {
            auto shoot = driver->run(test_step::Screenshot{name});
            if (TestOutcome shot = co_await std::move(shoot); !shot) co_return shot;
        }
    }
    // A test without a body passes once the setup above is done.
    if (!test.body) co_return TestOutcome{};
    co_return co_await test.body(driver);
}

// Directly repeated entries once.
std::vector<std::string> without_repeats(std::vector<std::string> names) {
    // Only neighbours are compared, so a, a, b, a becomes a, b, a.
    names.erase(std::ranges::unique(names).begin(), names.end());
    return names;
}

// Takes one test from the support check to its finished record. Only "skip" and "fail" are written
// here; a passing test keeps the verdict that TestResult starts with.
async::Flow<TestResult> run_test(TestRecord test, RunSettings settings, std::shared_ptr<ConformanceRun> run) {
    const auto start = Clock::now();
    TestResult result{.name = test.display_name, .kind = test.headless ? "headless" : "gui", .proves = test.proves};
    // Decided before a driver exists, so a test skipped here runs no step and takes no screenshot.
    if (auto reason = unsupported_reason(test)) {
        result.verdict = "skip";
        result.reason = std::move(reason);
        co_return result;
    }
    // Must be owned by a shared_ptr, since EngineTestDriver::run calls shared_from_this. Holding
    // it here, outside the limited future, keeps its shots and unread entries after a timeout.
    auto driver = std::make_shared<EngineTestDriver>();
    const auto limit = limit_ms(test, settings);
    async::Awaitable<TestOutcome> limited = std::make_unique<LimitedTest>(run_one_test(test, driver).boxed(), limit);
    const TestOutcome outcome = co_await std::move(limited);
    // Looked at before the outcome: a test that proves a kind drawn as a placeholder is skipped
    // whether it passed or failed, and its shots and unread entries stay out of the record.
    if (auto kind = placeholder_kind(test)) {
        result.verdict = "skip";
        result.reason = fmt::format("no {} renderer on this toolkit", *kind);
        result.ms = elapsed_ms(start);
        co_return result;
    }
    const bool failed = !outcome;
    if (failed) {
        result.verdict = "fail";
        result.message = outcome.error();
        if (settings.shots != ShotPolicy::never) {
            // Runs outside the test's time limit, and its own outcome is dropped, so a failing
            // screenshot does not replace the test's message. The time it takes is part of ms.
            auto shoot = driver->run(test_step::Screenshot{"failed"});
            co_await std::move(shoot);
        }
    }
    result.ms = elapsed_ms(start);
    result.native_unread = without_repeats(driver->unread);
    // On a failure this keeps every shot the driver holds, also those taken before the test
    // failed. The result lists the names, while the report carries the images.
    if (settings.shots == ShotPolicy::always || (settings.shots == ShotPolicy::on_failure && failed)) {
        for (const auto& shot : driver->shots) {
            result.shots.push_back(shot.name);
            run->report.shots.push_back({test.display_name, shot.name, base64::encode(shot.png)});
        }
    }
    co_return result;
}

// Reached from the normal end of a run and from the catch in spawn_run. The flag is set last,
// after the test host and the capture have been dealt with.
void finish(ConformanceRun& run, bool gui_ran) {
    if (gui_ran) conformance::end_test();
    conformance::set_capture(false);
    run.finished = true;
}

async::Flow<void> run_conformance(std::vector<TestRecord> tests, RunSettings settings,
                                  std::shared_ptr<ConformanceRun> run) {
    bool gui_ran = false;
    for (std::size_t at = 0; at < tests.size(); ++at) {
        // Read before the test is moved into run_test below. It stays true after the first gui
        // test, even if that one was skipped.
        gui_ran = gui_ran || !tests[at].headless;
        log::info("kuv_script::conformance", "conformance: {} ({}/{})", tests[at].display_name, at + 1,
                  tests.size());
        run->report.tests.push_back(co_await run_test(std::move(tests[at]), settings, run));
    }
    finish(*run, gui_ran);
}

// The run as a task that ends the run even when the run itself fails, so
// "run_tests" never waits for a report that cannot come.
void spawn_run(async::Flow<void> flow, std::shared_ptr<ConformanceRun> run) {
    task::spawn([flow = std::move(flow), run](Context& cx) mutable {
        const Waker task = cx.waker();
        // Joins two kinds of waker: the futures inside the flow store this one, and calling it
        // wakes the spawned task.
        const async::Waker waker([task] { task.wake(); });
        try {
            return flow.poll(waker) ? Poll::Ready : Poll::Pending;
        } catch (...) {
            log::error("kuv_script", "conformance run failed: {}", panic_message(std::current_exception()));
            // The flow's own gui_ran is out of reach here, so a current test serves as the sign
            // that end_test is due. Results recorded before the failure stay in the report.
            finish(*run, conformance::current_test().has_value());
            return Poll::Ready;
        }
    });
}

Json catalogue_entry(const TestRecord& test) {
    Json requires_list = Json::array();
    for (const Cap cap : test.required_caps) requires_list.push_back(cap_name(cap));
    return Json{{"kind", test.headless ? "headless" : "gui"},
                {"name", test.display_name},
                {"proves", test.proves},
                {"requires", requires_list}};
}

} // namespace

Response list_tests() {
    if (auto repeated = conformance::test_index()) return Response::error(*repeated, false);
    Json entries = Json::array();
    for (const TestRecord& test : conformance::tests()) entries.push_back(catalogue_entry(test));
    Response answer = Response::success();
    answer.data = std::move(entries);
    return answer;
}

// Meant to be called repeatedly for one run: the first call starts it, calls during the run get
// the same retryable answer, and the first call after its end collects the report. The filter and
// the settings count only in the call that starts a run.
Response run_tests(const op::RunTests& step) {
    if (auto repeated = conformance::test_index()) return Response::error(*repeated, false);
    auto& current = t_current_run.get().run;
    if (current) {
        if (!current->finished) return Response::error("tests running", true);
        // Emptying the slot lets a report be collected once; the next call starts a new run.
        const auto done = std::exchange(current, nullptr);
        Response answer = Response::success();
        answer.data = done->report.to_json();
        return answer;
    }
    auto run = std::make_shared<ConformanceRun>();
    run->report.caps = capability_letters();
    // Filled before the spawn, so the run is registered by the time its task is first polled.
    current = run;
    conformance::set_capture(true);
    spawn_run(run_conformance(select_tests(conformance::tests(), step.filter),
                              {.shots = step.shots, .case_timeout_secs = step.case_timeout_secs}, run),
              run);
    return Response::error("tests running", true);
}

} // namespace kuv::script::detail
