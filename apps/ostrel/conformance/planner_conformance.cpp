// The planner's conformance tests: each shows its page (most of them a
// fresh planner workspace) in the running window, drives it as a person
// would and proves what it names. Only the test build links them; a driver
// lists them with "tests" and runs them with "run_tests".
#include <kuv/automation/conformance.hpp>
#include <kuv/automation/test_sequence.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <ostrel/views/workspace.hpp>

namespace ostrel::conformance {
namespace {

using namespace kuv::test_step;
using kuv::TestRecord;

// Submitting is the only step between typing and the check, so finding the typed text under
// item_title shows both that the task was created and that it was opened without a further tap.
void quick_capture_opens_the_new_item(TestRecord& test) {
    test.page = root_view;
    test.proves = {"quick capture stores a task and opens it in the editor", "kind:kuv.text_field"};
    test.required_caps = {kuv::Cap::ListItem};
    test.body = [](std::shared_ptr<kuv::TestDriver> driver) {
        // The order matters: the text has to be in the field before the submit, and the screenshot
        // comes last so that it follows the title check.
        return kuv::run_in_order(std::move(driver), {
                                                        Input{.id = "quick_capture", .text = "Conformance errand"},
                                                        Submit{"quick_capture"},
                                                        AssertText{.id = "item_title", .text = "Conformance errand"},
                                                        Screenshot{"captured"},
                                                    });
    };
}

// Builds its own item through quick capture, so it needs no existing task. It relies on the
// behaviour quick_capture_opens_the_new_item checks: the submit leaves the new item open, which is
// why item_trash can be tapped without selecting anything first.
void trash_closes_the_editor(TestRecord& test) {
    test.page = root_view;
    test.proves = {"trashing the open item takes it out of the editor"};
    test.body = [](std::shared_ptr<kuv::TestDriver> driver) {
        // item_title stands for the open editor here; the quick capture test finds the same id
        // present after the same first two steps, so its absence comes from the tap.
        return kuv::run_in_order(std::move(driver), {
                                                        Input{.id = "quick_capture", .text = "Old receipts"},
                                                        Submit{"quick_capture"},
                                                        Tap{"item_trash"},
                                                        AssertMissing{"item_title"},
                                                    });
    };
}

void a_test_page_replaces_the_planner(TestRecord& test) {
    test.proves = {"the test host shows a test's page in place of the workspace", "kind:kuv.label"};
    test.shots = {"page"};
    // The page is a single label with none of the workspace's ids, so whether quick_capture is
    // found tells the two apart.
    test.page = [] { return kuv::erase(kuv::label("Conformance page") | kuv::id("conformance_label")); };
    test.body = [](std::shared_ptr<kuv::TestDriver> driver) {
        // The label is checked first: a missing quick_capture alone would also hold for an empty
        // window.
        return kuv::run_in_order(std::move(driver), {
                                                        AssertText{.id = "conformance_label", .text = "Conformance page"},
                                                        AssertMissing{"quick_capture"},
                                                    });
    };
}

// Tabs that adapt to the width are not a GTK control: the test is skipped there.
void navigation_tabs_adapt_to_the_width(TestRecord& test) {
    test.headless = true;
    test.proves = {"the navigation turns into tabs on a narrow window"};
    // This requirement is what leaves the test out where the tabs are not available, rather than
    // letting its one step fail.
    test.required_caps = {kuv::Cap::NavTabsAdaptive};
    test.body = [](std::shared_ptr<kuv::TestDriver> driver) {
        return kuv::run_in_order(std::move(driver), {AssertVisible{"nav_tabs"}});
    };
}

// Nothing calls these tests by name elsewhere in this file, so a new one needs its entry here.
// Each entry repeats the function's qualified name as text, which the compiler does not compare
// with the function: rename both together. The elements are constructed in the order listed,
// during static initialization.
const kuv::ConformanceRegistration registrations[] = {
    kuv::ConformanceRegistration({"ostrel::conformance::a_test_page_replaces_the_planner",
                                  a_test_page_replaces_the_planner}),
    kuv::ConformanceRegistration({"ostrel::conformance::quick_capture_opens_the_new_item",
                                  quick_capture_opens_the_new_item}),
    kuv::ConformanceRegistration({"ostrel::conformance::trash_closes_the_editor", trash_closes_the_editor}),
    kuv::ConformanceRegistration({"ostrel::conformance::navigation_tabs_adapt_to_the_width",
                                  navigation_tabs_adapt_to_the_width}),
};

} // namespace
} // namespace ostrel::conformance
