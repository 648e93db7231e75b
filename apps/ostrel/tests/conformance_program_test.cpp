// The planner's conformance tests, run inside the test build of the real
// program through its automation port: a driver lists them, runs them and
// reads their report.
#include "support/picture_size.hpp"
#include "support/driven_program.hpp"

#include <map>

namespace {

using kuv::script::Json;
using ostrel::testing::picture_size;
using ostrel::testing::kStepSeconds;

// Sends JSON commands to a running program with ask() and compares the answers with fixed
// expectations. The fixture starts the program; the first test reads the list of tests it offers.
// The second runs them, checks verdicts, the reason for a skip, pictures and capability letters,
// and then runs a filtered subset. The names and requirements in the list come back in the report
// checks, so a test renamed in the program has to be changed in both places here.
constexpr const char* kToken = "conformance-token";
// A whole run: each of its tests may take as long as a step.
constexpr double kRunSeconds = 4 * kStepSeconds;

class PlannerConformance : public ostrel::testing::DrivenProgramTest {
protected:
    // GoogleTest builds a new fixture object for each test, so start() runs again before each body
    // and neither test depends on what the other one did.
    PlannerConformance() : DrivenProgramTest(kToken) { start(); }
};

TEST_F(PlannerConformance, TheTestBuildListsItsTests) {
    ASSERT_TRUE(driver->connected());
    const Json answer = ask({{"op", "tests"}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    // The whole array is compared, so the order of the tests counts as well as their names, proofs
    // and requirements. The order of the keys inside an object does not.
    EXPECT_EQ(answer["data"],
              Json::parse(R"([
                  {"kind":"gui","name":"a-test-page-replaces-the-planner",
                   "proves":["the test host shows a test's page in place of the workspace","kind:kuv.label"],
                   "requires":[]},
                  {"kind":"gui","name":"built-in-controls-show-their-values-and-the-users-changes",
                   "proves":["each control shows its mounted value and the user's change on its widget",
                             "kind:kuv.toggle","kind:kuv.slider","kind:kuv.text_field","kind:kuv.picker",
                             "kind:kuv.progress"],
                   "requires":[]},
                  {"kind":"headless","name":"navigation-tabs-adapt-to-the-width",
                   "proves":["the navigation turns into tabs on a narrow window"],"requires":["NavTabsAdaptive"]},
                  {"kind":"gui","name":"quick-capture-opens-the-new-item",
                   "proves":["quick capture stores a task and opens it in the editor","kind:kuv.text_field"],
                   "requires":["ListItem"]},
                  {"kind":"gui","name":"trash-closes-the-editor",
                   "proves":["trashing the open item takes it out of the editor"],"requires":[]}])"));
}

TEST_F(PlannerConformance, ARunReportsVerdictsScreenshotsAndTheToolkitsCapabilities) {
    ASSERT_TRUE(driver->connected());
    // Waits until the planner shows its capture field, so that the check of the same id after the
    // run tells whether the planner has come back.
    ASSERT_EQ(ask({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}})["ok"], true);
    const Json answer = ask({{"op", "run_tests"},
                             {"shots", "always"},
                             {"timeout_secs", kRunSeconds},
                             {"case_timeout_secs", kStepSeconds}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const Json& report = answer["data"];

    std::map<std::string, Json> results;
    for (const Json& result : report["tests"]) results[result["name"]] = result;
    // The count is settled before the lookups below, because operator[] on the map adds an empty
    // entry for a name that is absent.
    ASSERT_EQ(results.size(), 5u) << report["tests"].dump();
    const Json& page = results["a-test-page-replaces-the-planner"];
    EXPECT_EQ(page["verdict"], "pass") << page.dump();
    EXPECT_EQ(page["shots"], Json({"page"}));
    const Json& capture = results["quick-capture-opens-the-new-item"];
    EXPECT_EQ(capture["verdict"], "pass") << capture.dump();
    EXPECT_EQ(capture["shots"], Json({"captured"}));
    EXPECT_EQ(results["trash-closes-the-editor"]["verdict"], "pass") << results["trash-closes-the-editor"].dump();
    const Json& controls = results["built-in-controls-show-their-values-and-the-users-changes"];
    EXPECT_EQ(controls["verdict"], "pass") << controls.dump();
    // This test requires NavTabsAdaptive, which the capability table below gives as "-", so it is
    // skipped with a reason and does not fail. Quick capture requires ListItem, given as "N", and
    // runs.
    EXPECT_EQ(results["navigation-tabs-adapt-to-the-width"]["verdict"], "skip");
    EXPECT_EQ(results["navigation-tabs-adapt-to-the-width"]["reason"],
              "Cap::NavTabsAdaptive is Unsupported on this toolkit");

    ASSERT_EQ(report["shots"].size(), 2u);
    for (const Json& shot : report["shots"]) {
        SCOPED_TRACE(shot["name"].dump());
        const auto [width, height] = picture_size(shot["png_base64"].get<std::string>());
        EXPECT_GT(width, 1000);
        EXPECT_GT(height, 600);
    }
    EXPECT_EQ(report["shots"][0]["test"], "a-test-page-replaces-the-planner");
    EXPECT_EQ(report["shots"][1]["test"], "quick-capture-opens-the-new-item");
    // After a run with a page the planner is back.
    EXPECT_EQ(ask({{"op", "assert_visible"}, {"id", "quick_capture"}})["ok"], true);

    EXPECT_EQ(report["caps"].size(), 104u);
    EXPECT_EQ(report["caps"]["ListItem"], "N");
    EXPECT_EQ(report["caps"]["NavTabsAdaptive"], "-");
    EXPECT_EQ(report["caps"]["Pager"], "E");

    // The report was collected: the next run starts afresh.
    const Json next = ask({{"op", "run_tests"},
                           {"filter", {"trash-*"}},
                           {"timeout_secs", kRunSeconds},
                           {"case_timeout_secs", kStepSeconds}});
    ASSERT_EQ(next["ok"], true) << next.dump();
    // The filter matches one of the five names, so a result left over from the first run would
    // raise this count.
    ASSERT_EQ(next["data"]["tests"].size(), 1u);
    EXPECT_EQ(next["data"]["tests"][0]["name"], "trash-closes-the-editor");
}

} // namespace
