/*
 * Runs autodrive scripts against one text field and compares the events its handler receives. The
 * fixture gives the field an element id, a fixed frame and a handler that appends to a list, so a
 * case needs only a script and the events expected from it. Parsing is tested without a tree, and
 * the last test checks that failed steps are logged while the run goes on.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/automation/autodrive.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/typed_text.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

using autodrive::Step;

TEST(AutodriveParse, SplitsStepsAndFields) {
    // Covers the edges in one script: the empty step between two semicolons is skipped, the space
    // before "c" stays in the target, and colons after the second stay in the value.
    EXPECT_EQ(autodrive::parse("a:tap;;b:drag:0:-120; c:text:x:y;d;shot:shots/a:b.png"),
              (std::vector<Step>{
                  {"a", "tap", std::nullopt},
                  {"b", "drag", "0:-120"},
                  {" c", "text", "x:y"},
                  {"d", std::nullopt, std::nullopt},
                  {"shot", "shots/a", "b.png"},
              }));
    EXPECT_TRUE(autodrive::parse(";;").empty());
}

class AutodriveTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        node = create_child(root, "kuv.text_field", {});
        tree::set_element_id(node, "target");
        // The tap and drag cases rely on this size: half of 200 by 100 is 100, 50, and the origin
        // 10, 20 must not show up.
        headless->set_frame(node, {10, 20, 200, 100});
        with_tree([&](Tree& tree) {
            // The handler holds a plain pointer to the fixture, so it must not be called once the
            // fixture is gone.
            tree.set_event_handler(node, std::make_shared<const EventHandler>([this](const Event& event) { events.push_back(event); }));
        });
    }

    NodeId node;
    std::vector<Event> events;
};

TEST_F(AutodriveTest, VerbsPostTheirEvents) {
    struct Case {
        std::string step;
        std::vector<Event> expected;
    };
    // An empty list means the step posts nothing: a verb that lacks its value, an unknown verb or
    // no verb. A bad value still posts, as 0 for "value", -1 for "select" and false for "toggle";
    // the long row of nines overflows 64 bits and so gives -1.
    const Case cases[] = {
        {"target:text:Buy milk", {ev::TextChanged{"Buy milk"}}},
        {"target:press", {ev::Clicked{}}},
        {"target:tap:ignored", {ev::Tap{{100, 50}}}},
        {"target:drag:0:-120",
         {ev::Pan{{100, 50}, {0, 0}, ev::Phase::Began}, ev::Pan{{100, -70}, {0, -120}, ev::Phase::Changed}, ev::Pan{{100, -70}, {0, -120}, ev::Phase::Ended}}},
        {"target:drag", {ev::Pan{{100, 50}, {}, ev::Phase::Began}, ev::Pan{{100, 50}, {}, ev::Phase::Changed}, ev::Pan{{100, 50}, {}, ev::Phase::Ended}}},
        {"target:drag:5", {ev::Pan{{100, 50}, {}, ev::Phase::Began}, ev::Pan{{100, 50}, {}, ev::Phase::Changed}, ev::Pan{{100, 50}, {}, ev::Phase::Ended}}},
        {"target:select:abc", {ev::Selected{-1}}},
        {"target:select:+3", {ev::Selected{3}}},
        {"target:select:-", {ev::Selected{-1}}},
        {"target:select:-3", {ev::Selected{-3}}},
        {"target:select:+-3", {ev::Selected{-1}}},
        {"target:select:++3", {ev::Selected{-1}}},
        {"target:select:99999999999999999999", {ev::Selected{-1}}},
        {"target:toggle:yes", {ev::SwitchChanged{false}}},
        {"target:toggle:true", {ev::SwitchChanged{true}}},
        {"target:value:2.5", {ev::ValueChanged{2.5}}},
        {"target:value:x", {ev::ValueChanged{0}}},
        {"target:value", {}},
        {"target:jump:1", {}},
        {"target", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The cases share one list, so it is emptied before each run.
        events.clear();
        autodrive::run(c.step);
        EXPECT_EQ(events, c.expected);
    }
    // Searches by the type of the stored modifier, as the test doesn't rely on its key. The text
    // typed by the first case must still be there after the others.
    const auto typed = std::ranges::find_if(record->modifiers, [](const auto& entry) { return entry.second.template get<TextFieldText>(); });
    ASSERT_NE(typed, record->modifiers.end());
    EXPECT_EQ(typed->second.get<TextFieldText>()->text, "Buy milk");
}

TEST_F(AutodriveTest, MissingIdsAndFailedShotsWarnAndTheRunGoesOn) {
    log::Capture capture;
    // The leading space belongs to the id, so the first step finds no node. Only the last step
    // reaches the field, which shows that neither a missing id nor a failed shot stops the run.
    autodrive::run(" target:press;missing:press;shot:somewhere.png;target:press");
    EXPECT_EQ(events, (std::vector<Event>{ev::Clicked{}}));
    EXPECT_EQ(capture.messages("kuv_core"),
              (std::vector<std::string>{"kuv autodrive: id  target not found", "kuv autodrive: id missing not found",
                                        "kuv autodrive: snapshot failed: no window"}));
}

} // namespace
} // namespace kuv
