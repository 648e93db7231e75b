// Conformance runs on the main loop against a headless tree: the tests
// below are registered like an application's, and each case runs the
// ones its filter selects through the "tests" and "run_tests" steps.
#include "reading_tree.hpp"
#include "steps_fixture.hpp"

#include <kuv/automation/conformance.hpp>
#include <kuv/automation/test_sequence.hpp>
#include <kuv/base/base64.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/timer.hpp>
#include <kuv/spec/placeholder.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kuv::script::testing {
namespace {

using namespace test_step;
using Body = async::Flow<TestOutcome>;
using Driver = std::shared_ptr<TestDriver>;

// Not a coroutine itself: it passes back the flow that run_in_order makes, with the driver and the
// step moved into that call.
Body run_one(Driver driver, TestStep step) { return run_in_order(std::move(driver), {std::move(step)}); }

Body tap_button(Driver driver) { return run_one(std::move(driver), Tap{"button"}); }

// Fails with a plain text, which becomes the result's message as it stands. The tests meant to be
// skipped use this body too: if a skip did not happen, their verdict would be "fail" instead of
// "skip".
Body fail_with_text(Driver) { co_return std::unexpected("broken"); }

Body throw_at_once(Driver) {
    throw std::runtime_error("boom");
    // Never reached, but the co_return makes this function a coroutine, so the throw happens
    // inside the flow's body and not in a plain call.
    co_return TestOutcome{};
}

// Longer than the 0.2 s limit of "limit-pauses", so the test times out while that limit holds and
// passes once the run turns limits off.
Body pause_half_a_second(Driver driver) { return run_one(std::move(driver), Pause{.secs = 0.5}); }

// The first pause sets the lower bound of 250 ms that the case checks. The second must add
// nothing: if -3 were taken as three seconds, the result would break the upper bound of 2000 ms.
Body pause_a_quarter_then_backwards(Driver driver) {
    return run_in_order(std::move(driver), {Pause{.secs = 0.25}, Pause{.secs = -3}});
}

// SetUp mounts no "late" element. The case that selects this test mounts it while the run is
// already going, so the tap passes only if it waits for its element.
Body tap_late_element(Driver driver) { return run_one(std::move(driver), Tap{"late"}); }

Body check_title_text(Driver driver) { return run_one(std::move(driver), AssertText{.id = "title", .text = "Milk"}); }

// Three checks of a property the widgets cannot show, two of them in a row.
Body check_unreadable_texts(Driver driver) {
    std::vector<TestStep> checks;
    // The order is what the case is about: the second "plain" follows its twin and is folded into
    // it, while the last one comes after "other" and is listed again, giving plain, other, plain.
    for (const char* id : {"plain", "plain", "other", "plain"}) checks.push_back(AssertNative{.id = id, .text = "x"});
    return run_in_order(std::move(driver), std::move(checks));
}

// NaN has no JSON form, so the value reaches the step reader as null and is refused there, before
// anything is set on the button.
Body set_value_to_nan(Driver driver) { return run_one(std::move(driver), SetValue{.id = "button", .value = NAN}); }

// The signal whose first write makes an effect panic in the drain that runs
// it; a case that needs it creates it and the effect.
std::optional<Signal<int>>& panic_trigger() {
    // Starts empty, and empty means disarmed: panic_in_a_drain then returns at once, so the
    // bodies, probes and observers that call it do no harm outside the case that fills it.
    static std::optional<Signal<int>> trigger;
    return trigger;
}

// The first call panics out of a drain; later calls do nothing.
void panic_in_a_drain() {
    // A value other than 0 means the panic has already happened. The read is untracked so that a
    // caller running inside an effect does not come to depend on the trigger.
    if (!panic_trigger() || panic_trigger()->get_untracked() != 0) return;
    // The value is already 1 when the drain below throws, so a second call stops at the check
    // above. The case also reads this 1 afterwards as proof that the write took place.
    panic_trigger()->set(1);
    drain_effects();
}

// The panic leaves the body directly and not through a step, so the expected message carries no
// step label: "panicked: effect failed".
Body drain_that_panics(Driver) {
    panic_in_a_drain();
    co_return TestOutcome{};
}

// The catalogue and the results show the last part of each name with hyphens for underscores:
// "suite::run_basic_passes" becomes "run-basic-passes", and filters must use that form. The
// catalogue case compares its length with this array, so a test registered elsewhere in the same
// program would break it.
const ConformanceRegistration registrations[] = {
    ConformanceRegistration({"suite::run_basic_passes", [](TestRecord& test) {
          // Gives the test the kind "headless". The one registration that leaves this out,
          // gui_page, is listed as "gui" and needs a reset callback from the application.
          test.headless = true;
          test.proves = {"taps reach their element"};
          test.body = tap_button;
      }}),
    ConformanceRegistration({"suite::run_basic_fails", [](TestRecord& test) {
          test.headless = true;
          test.body = fail_with_text;
      }}),
    ConformanceRegistration({"suite::run_basic_throws", [](TestRecord& test) {
          test.headless = true;
          test.body = throw_at_once;
      }}),
    ConformanceRegistration({"suite::run_skips_capability", [](TestRecord& test) {
          test.headless = true;
          // SetUp makes Tree Native and the verdict case makes TreeMove Unsupported, so the skip
          // reason has to name the second capability, not the first.
          test.required_caps = {Cap::Tree, Cap::TreeMove};
          test.body = fail_with_text;
      }}),
    ConformanceRegistration({"suite::run_skips_probe", [](TestRecord& test) {
          test.headless = true;
          // A requirement pairs a name with a probe. The level the probe returns decides whether
          // the test runs, and the name appears in the reason: "probe-x is Unsupported on this
          // toolkit".
          test.requirements = {{"probe-x", [] { return SupportLevel::Unsupported; }}};
          test.body = fail_with_text;
      }}),
    ConformanceRegistration({"suite::run_skips_placeholder", [](TestRecord& test) {
          test.headless = true;
          // The "kind:" entry ties the test to the element kind test.chart. The verdict case
          // reports a placeholder for that kind, which turns the result into a skip although the
          // tap in the body would pass.
          test.proves = {"draws charts", "kind:test.chart"};
          test.body = tap_button;
      }}),
    ConformanceRegistration({"suite::limit_pauses", [](TestRecord& test) {
          test.headless = true;
          test.time_limit_secs = 0.2;
          test.body = pause_half_a_second;
      }}),
    ConformanceRegistration({"suite::pauses", [](TestRecord& test) {
          test.headless = true;
          test.body = pause_a_quarter_then_backwards;
      }}),
    ConformanceRegistration({"suite::waits_for_late", [](TestRecord& test) {
          test.headless = true;
          test.body = tap_late_element;
      }}),
    ConformanceRegistration({"suite::echo_native", [](TestRecord& test) {
          test.headless = true;
          test.body = check_title_text;
      }}),
    ConformanceRegistration({"suite::unread_properties", [](TestRecord& test) {
          test.headless = true;
          test.body = check_unreadable_texts;
      }}),
    ConformanceRegistration({"suite::refused_step", [](TestRecord& test) {
          test.headless = true;
          test.body = set_value_to_nan;
      }}),
    ConformanceRegistration({"suite::drain_panics_in_a_step", [](TestRecord& test) {
          test.headless = true;
          // The tap is harmless by itself. The panic comes from the action observer that the case
          // installs, which runs while the tap is being carried out.
          test.body = tap_button;
      }}),
    ConformanceRegistration({"suite::drain_panics_in_the_body", [](TestRecord& test) {
          test.headless = true;
          test.body = drain_that_panics;
      }}),
    ConformanceRegistration({"suite::drain_panics_in_a_probe", [](TestRecord& test) {
          test.headless = true;
          // The probe runs before the body, so a panic here is outside both the step and the
          // test's time limit. The case expects it to end the run with no test in the report.
          test.requirements = {{"probe-drain", [] {
                                    panic_in_a_drain();
                                    return SupportLevel::Native;
                                }}};
          test.body = fail_with_text;
      }}),
    ConformanceRegistration({"suite::gui_page", [](TestRecord& test) {
          // Names the screenshot the test takes. It shows up in the result's shots when the run
          // asks for "always", even though the test passes.
          test.shots = {"initial"};
          test.required_caps = {Cap::Tree};
          test.body = tap_button;
      }}),
};

// Not a real image: the run only encodes these three bytes, and their base64 form is "UE5H".
const Png captured_png{'P', 'N', 'G'};

// Gives each case a ReadingTree whose picture and native readouts it can plant, a mounted "button"
// for tap_button, and helpers that start a run, wait for its report and sort the results by name.
class ConformanceRuns : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        // Runs, pauses and posted work go on through the GLib main loop, which report_of turns
        // while it waits.
        kuv::testing::install_glib_posters();
        tree = &install_own_tree<ReadingTree>();
        headless->set_frame(root, {0, 0, 100, 50});
        tree->picture = captured_png;
        // gui-page and run-skips-capability both require Tree. Without this level gui-page could
        // be skipped before its page is ever shown.
        record->capabilities[static_cast<std::size_t>(Cap::Tree)] = SupportLevel::Native;
        mount("button");
    }
    // The callback is cleared before the base class tears down, because a case's callback may
    // capture its locals by reference and must not be called once they are gone.
    void TearDown() override {
        conformance::set_reset_callback(nullptr);
        StepsTest::TearDown();
    }

    // Starts a run and asks again until its report comes.
    Json report_of(const Json& members) {
        Json step = members;
        step["op"] = "run_tests";
        // The first answer is expected to be the retryable "tests running", even for a filter that
        // selects nothing. The report comes only from asking again.
        const Response started = run(step.dump());
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.error_text, "tests running");
        EXPECT_TRUE(started.retryable);
        Response answer = started;
        // Gives a slow run up to three waits on the loop before the helper gives up. These checks
        // are EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a
        // value.
        for (int rounds = 0; rounds < 3 && !answer.ok; ++rounds)
            kuv::testing::run_loop_until([&] {
                // Sends the same step again. While a run is going this starts no second one, and
                // once it has ended the answer carries its report.
                answer = run(step.dump());
                return answer.ok || !answer.retryable;
            });
        EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
        return answer.data.value_or(Json());
    }

    // The results by name.
    static std::map<std::string, Json> results(const Json& report) {
        std::map<std::string, Json> by_name;
        // Looking up a name that is not in the returned map adds a null entry, so a missing test
        // fails its comparison.
        for (const Json& result : report["tests"]) by_name[result["name"]] = result;
        return by_name;
    }

    // Borrowed: SetUp takes the address of the tree that install_own_tree returns, and the fixture
    // does not delete it.
    ReadingTree* tree = nullptr;
};

TEST_F(ConformanceRuns, TheCatalogueListsEveryTestByNameWithItsKindAndNeeds) {
    const Response answer = run(R"({"op":"tests"})");
    ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
    ASSERT_EQ(answer.data->size(), std::size(registrations));
    std::vector<std::string> names;
    for (const Json& entry : *answer.data) names.push_back(entry["name"]);
    // The catalogue is sorted by name and not by registration: run_basic_passes is registered
    // first, yet "echo-native" comes ahead of it.
    EXPECT_TRUE(std::ranges::is_sorted(names));
    // The position in names is also the position in the answer, since names was filled from it in
    // order. A missing name gives an index one past the end, where at() throws.
    EXPECT_EQ(to_json_text(answer.data->at(std::ranges::find(names, "gui-page") - names.begin())),
              R"({"kind":"gui","name":"gui-page","proves":[],"requires":["Tree"]})");
    EXPECT_EQ(to_json_text(answer.data->at(std::ranges::find(names, "run-skips-capability") - names.begin())),
              R"({"kind":"headless","name":"run-skips-capability","proves":[],"requires":["Tree","TreeMove"]})");
}

TEST_F(ConformanceRuns, VerdictsOfPassingFailingPanickingAndSkippedTests) {
    // The report writes levels as single signs. Together with SetUp this covers three of them:
    // Native gives "N", Partial gives "E" and Unsupported gives "-".
    record->capabilities[static_cast<std::size_t>(Cap::TreeMove)] = SupportLevel::Unsupported;
    record->capabilities[static_cast<std::size_t>(Cap::AppProgress)] = SupportLevel::Partial;
    placeholder::report("test.chart", "headless");
    const Json report = report_of({{"filter", {"run-*"}}, {"shots", "never"}});
    std::vector<std::string> order;
    for (const Json& result : report["tests"]) order.push_back(result["name"]);
    // Sorted by name, although run_basic_passes is registered before run_basic_fails.
    EXPECT_EQ(order, (std::vector<std::string>{"run-basic-fails", "run-basic-passes", "run-basic-throws",
                                                "run-skips-capability", "run-skips-placeholder",
                                                "run-skips-probe"}));
    auto by_name = results(report);
    EXPECT_EQ(by_name["run-basic-passes"]["verdict"], "pass");
    EXPECT_EQ(by_name["run-basic-passes"]["proves"], Json({"taps reach their element"}));
    EXPECT_FALSE(by_name["run-basic-passes"].contains("message"));
    EXPECT_EQ(by_name["run-basic-fails"]["message"], "broken");
    EXPECT_EQ(by_name["run-basic-throws"]["verdict"], "fail");
    EXPECT_EQ(by_name["run-basic-throws"]["message"], "panicked: boom");
    EXPECT_EQ(by_name["run-skips-capability"]["verdict"], "skip");
    EXPECT_EQ(by_name["run-skips-capability"]["reason"], "Cap::TreeMove is Unsupported on this toolkit");
    // A skipped test never starts its body, so it has no time to report.
    EXPECT_EQ(by_name["run-skips-capability"]["ms"], 0);
    EXPECT_EQ(by_name["run-skips-probe"]["reason"], "probe-x is Unsupported on this toolkit");
    EXPECT_EQ(by_name["run-skips-placeholder"]["verdict"], "skip") << "whatever its body answered";
    EXPECT_EQ(by_name["run-skips-placeholder"]["reason"], "no test.chart renderer on this toolkit");
    EXPECT_TRUE(report["shots"].empty());
    // The same count as in the empty selection below and in the capability name test. Adding a
    // capability means changing all three.
    EXPECT_EQ(report["caps"].size(), 104u);
    EXPECT_EQ(report["caps"]["TreeMove"], "-");
    EXPECT_EQ(report["caps"]["Tree"], "N");
    EXPECT_EQ(report["caps"]["AppProgress"], "E");
}

TEST_F(ConformanceRuns, OnFailureKeepsTheFailureScreenshotsOfFailedTestsOnly) {
    // No "shots" member is sent, so this case covers the default, which keeps pictures for
    // failures only.
    const Json report = report_of({{"filter", {"run-basic-*"}}});
    auto by_name = results(report);
    EXPECT_EQ(by_name["run-basic-passes"]["shots"], Json::array());
    EXPECT_EQ(by_name["run-basic-fails"]["shots"], Json({"failed"}));
    EXPECT_EQ(by_name["run-basic-throws"]["shots"], Json({"failed"}));
    const std::string encoded = base64::encode({reinterpret_cast<const char*>(captured_png.data()), captured_png.size()});
    // The doubled braces are fmt's way to write one brace, and {0} puts the same picture in twice.
    // Both sides are compared as JSON values, so spacing does not matter, but the order of the two
    // entries does.
    EXPECT_EQ(report["shots"], Json::parse(fmt::format(
                                   R"([{{"name":"failed","png_base64":"{0}","test":"run-basic-fails"}},)"
                                   R"({{"name":"failed","png_base64":"{0}","test":"run-basic-throws"}}])",
                                   encoded)));
}

TEST_F(ConformanceRuns, ASecondRunTestsWhileRunningAnswersRunningAndTheFirstRunsReportComes) {
    // The delay keeps the first run busy while the next requests arrive, including the one
    // report_of makes, which must also be told "tests running".
    run_after(300, [this] { mount("late"); });
    EXPECT_EQ(run(R"({"op":"run_tests","filter":["waits-for-late"]})").error_text, "tests running");
    const Response again = run(R"({"op":"run_tests","filter":["run-basic-fails"]})");
    EXPECT_EQ(again.error_text, "tests running");
    EXPECT_TRUE(again.retryable);
    // The filter "x" selects no test, so the single result can only come from the run started
    // first. Filters sent during a run have no effect on it.
    const Json report = report_of({{"filter", {"x"}}});
    ASSERT_EQ(report["tests"].size(), 1u) << report.dump();
    EXPECT_EQ(report["tests"][0]["name"], "waits-for-late");
    EXPECT_EQ(report["tests"][0]["verdict"], "pass") << "the tap waited for its element";
    // Stays 50 ms below the delay of 300, because the test's own clock starts a little after the
    // timer was set.
    EXPECT_GE(report["tests"][0]["ms"].get<int>(), 250);
}

TEST_F(ConformanceRuns, TimeLimitsOfTheTestOverrideTheRunsUnlessTheRunTurnsThemOff) {
    EXPECT_EQ(report_of({{"filter", {"limit-pauses"}}})["tests"][0]["message"], "timed out after 0.2 s");
    // The run allows 5 s but the test's own 0.2 s still wins. Only the 0 in the next check lifts
    // both, and the half-second pause then finishes.
    EXPECT_EQ(report_of({{"filter", {"limit-pauses"}}, {"case_timeout_secs", 5}})["tests"][0]["message"],
              "timed out after 0.2 s");
    EXPECT_EQ(report_of({{"filter", {"limit-pauses"}}, {"case_timeout_secs", 0}})["tests"][0]["verdict"], "pass");
}

TEST_F(ConformanceRuns, PausesWaitOnTheMainLoopWithoutReachingTheInterface) {
    // Drops whatever the set-up left behind, so that an empty list at the end speaks for the
    // pauses alone.
    posted.clear();
    const Json result = report_of({{"filter", {"pauses"}}})["tests"][0];
    EXPECT_EQ(result["verdict"], "pass");
    EXPECT_GE(result["ms"].get<int>(), 250);
    EXPECT_LT(result["ms"].get<int>(), 2000) << "a negative pause waits nothing";
    EXPECT_TRUE(posted.empty());
}

TEST_F(ConformanceRuns, APassingTextCheckIsEchoedOnTheNativeWidget) {
    const auto title = mount("title");
    tree::set_input_value(title, "Milk");
    // The tree holds "Milk", so the text check itself passes. The widget's readout differs, and
    // the failure must therefore come from the native check that follows, under the label
    // "assert_native title".
    tree->readouts[title].text = "Mlik";
    const Json result = report_of({{"filter", {"echo-native"}}, {"shots", "never"}})["tests"][0];
    EXPECT_EQ(result["verdict"], "fail");
    EXPECT_TRUE(result["message"].get<std::string>().starts_with("assert_native title: ")) << result.dump();
}

TEST_F(ConformanceRuns, UnreadPropertiesAreReportedWithRepeatsInARowOnce) {
    // A readout with no members set means the widget cannot tell its text. That is neither a match
    // nor a mismatch: the test passes and the property is listed as unread.
    tree->readouts[mount("plain")] = NativeReadout{};
    tree->readouts[mount("other")] = NativeReadout{};
    const Json result = report_of({{"filter", {"unread-properties"}}})["tests"][0];
    EXPECT_EQ(result["verdict"], "pass");
    EXPECT_EQ(result["native_unread"], Json({"plain text", "other text", "plain text"}));
}

TEST_F(ConformanceRuns, AStepTheReaderRefusesFailsWithItsLabel) {
    const Json result = report_of({{"filter", {"refused-step"}}, {"shots", "never"}})["tests"][0];
    EXPECT_TRUE(result["message"].get<std::string>().starts_with("set_value button: invalid type: null"))
        << result.dump();
}

TEST_F(ConformanceRuns, AGuiTestNeedsTheApplicationsTestHost) {
    const Json without = report_of({{"filter", {"gui-page"}}, {"shots", "never"}})["tests"][0];
    EXPECT_EQ(without["kind"], "gui");
    EXPECT_EQ(without["message"],
              "the app shows no test host: root its test build in `kuv::test_host(..)` (docs/testing.md)");

    std::vector<std::optional<std::string>> shown;
    // Called once when the test's page is to be shown and once when the application returns.
    // current_test is empty the second time, which gives the nullopt at the end of shown.
    conformance::set_reset_callback(std::make_shared<const std::function<void()>>([&] {
        const auto current = conformance::current_test();
        shown.push_back(current ? std::optional(current->display_name) : std::nullopt);
    }));
    const Json with = report_of({{"filter", {"gui-page"}}, {"shots", "always"}})["tests"][0];
    EXPECT_EQ(with["verdict"], "pass") << with.dump();
    EXPECT_EQ(with["shots"], Json({"initial"}));
    EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{"gui-page", std::nullopt}))
        << "the page is shown, then the application again";

    conformance::set_reset_callback(std::make_shared<const std::function<void()>>([] {
        // The note is set only while a test is current, that is, in place of showing its page. The
        // run then fails the test with the note's text behind "the page panicked: ".
        if (conformance::current_test()) conformance::set_note("no data for the chart");
    }));
    EXPECT_EQ(report_of({{"filter", {"gui-page"}}, {"shots", "never"}})["tests"][0]["message"],
              "the page panicked: no data for the chart");
}

// A panic out of a drain, caught where the run contains it (a step's
// attempt, the test under its time limit, the run's task), leaves the
// runtime draining: a later write still reaches its effect.
TEST_F(ConformanceRuns, APanicOutOfADrainCaughtByTheRunLeavesLaterWritesDraining) {
    struct Case {
        const char* test;
        const char* caught_by;
        // An ASSERT inside one of these functions returns from that function only, so the loop
        // still reaches its clean-up for the round.
        std::function<void(const Json& report)> check;
    };
    const Case cases[] = {
        {"drain-panics-in-a-step", "the step's attempt",
         [](const Json& report) {
             ASSERT_EQ(report["tests"].size(), 1u) << report.dump();
             EXPECT_EQ(report["tests"][0]["message"], "tap button: panicked: effect failed");
         }},
        {"drain-panics-in-the-body", "the test under its time limit",
         [](const Json& report) {
             ASSERT_EQ(report["tests"].size(), 1u) << report.dump();
             EXPECT_EQ(report["tests"][0]["message"], "panicked: effect failed");
         }},
        {"drain-panics-in-a-probe", "the run's task",
         [](const Json& report) { EXPECT_TRUE(report["tests"].empty()) << report.dump(); }},
    };
    // Writes made outside a drain are flushed by a task on the main loop. The last check of each
    // round relies on this, since it never calls drain_effects itself.
    install_flush_scheduler([] { post_to_main([] { drain_effects(); }); });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.caught_by);
        // Each round gets its own owner, so disposing it removes both effects before the next
        // round arms the trigger again.
        const Owner scope = create_child_owner(owner);
        int seen = 0;
        const Signal<int> watched = with_owner(scope, [&] {
            panic_trigger() = Signal<int>(0);
            create_effect([] {
                // The tracked read makes the effect depend on the trigger. The starting 0 leaves
                // it quiet, and the write of 1 in panic_in_a_drain sets it off.
                if (panic_trigger()->get() == 1) throw Panic("effect failed");
            });
            Signal<int> source{0};
            create_effect([&seen, source] { seen = source.get(); });
            return source;
        });
        // Needed for the step round, where the tap is the action that sets off the panic. In the
        // other rounds the body or the probe does so.
        set_action_observer(std::make_shared<const ActionObserver>(
            [](std::optional<NodeId>, const Event&) { panic_in_a_drain(); }));
        test.check(report_of({{"filter", {test.test}}, {"shots", "never"}}));
        EXPECT_EQ(panic_trigger()->get_untracked(), 1) << "the effect panicked";

        // If the caught panic had left the runtime believing it was still draining, this write
        // would never reach its effect and seen would stay 0.
        watched.set(5);
        EXPECT_TRUE(kuv::testing::run_loop_until([&] { return seen == 5; }));
        // Disarms the trigger before its owner goes, so that nothing later reads or writes a
        // signal whose owner has been disposed of.
        panic_trigger().reset();
        dispose_owner(scope);
    }
    install_flush_scheduler(nullptr);
}

TEST_F(ConformanceRuns, AnEmptySelectionStillReportsEveryCapability) {
    const Json report = report_of({{"filter", {"no-such-test"}}});
    EXPECT_TRUE(report["tests"].empty());
    EXPECT_TRUE(report["shots"].empty());
    EXPECT_EQ(report["caps"].size(), 104u);
}

} // namespace
} // namespace kuv::script::testing
