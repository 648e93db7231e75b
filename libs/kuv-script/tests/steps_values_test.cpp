// Value and activation steps: what each posts, and what input types.
#include "reading_tree.hpp"
#include "steps_fixture.hpp"

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/spec/typed_text.hpp>

namespace kuv::script::testing {
namespace {

using Events = std::vector<Event>;

// Steps that act on an element are checked by the events they post to its node, compared in full
// and in order. The posted list comes from the base fixture and grows until a test clears it, so
// tests that reuse a node clear it first. Text input is also checked through the modifiers the
// headless tree records, and the toggle and select tests install a ReadingTree so that they can
// decide what the widget shows.
class ValueSteps : public StepsTest {};

// The text modifiers the headless tree recorded for the node.
std::vector<std::string> typed_texts(const kuv::testing::HeadlessTree::Record& record, NodeId node) {
    std::vector<std::string> texts;
    for (const auto& [target, modifier] : record.modifiers) {
        // Other nodes are skipped, but repeated edits of the same node are all kept in recorded
        // order. That lets the caller prove that there was exactly one.
        if (target != node) continue;
        if (const auto* field = modifier.get<TextFieldText>()) texts.push_back(field->text);
        if (const auto* area = modifier.get<TextAreaText>()) texts.push_back(area->text);
    }
    return texts;
}

TEST_F(ValueSteps, InputReplacesTheWholeTextInOneEdit) {
    const auto field = mount("title", {0, 0, 200, 40}, "kuv.text_field");
    const auto notes = mount("notes", {0, 40, 200, 200}, "kuv.text_area");
    const auto other = mount("chip", {0, 240, 20, 20});
    struct Case {
        std::string_view step;
        NodeId node;
        std::string text;
    };
    // Leaving out the text is not an error: it replaces the content with an empty string and still
    // posts TextChanged.
    const Case cases[] = {
        {R"({"op":"input","id":"title","text":"hello"})", field, "hello"},
        {R"({"op":"input","id":"title"})", field, ""},
        {R"({"op":"input","id":"notes","text":"two\nlines"})", notes, "two\nlines"},
    };
    for (const auto& [step, node, text] : cases) {
        SCOPED_TRACE(std::string(step));
        // The first two cases use the same field, so events and modifiers left by one would be
        // counted in the next.
        posted.clear();
        record->modifiers.clear();
        record->modifier_layouts.clear();
        const Response answer = run(step);
        ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
        // Comparing with a list of one element fails if the text were typed piece by piece, even
        // if it ended up right.
        EXPECT_EQ(typed_texts(*record, node), std::vector{text});
        EXPECT_EQ(posted_to(node), Events{ev::TextChanged{text}});
    }

    posted.clear();
    // An element that is neither a text field nor a text area gets a custom event with the text
    // first, then the usual TextChanged.
    ASSERT_TRUE(run(R"({"op":"input","id":"chip","text":"x"})").ok);
    EXPECT_EQ(posted_to(other), (Events{Event::custom("kuv:synthesized-text", "x"), ev::TextChanged{"x"}}));
}

TEST_F(ValueSteps, InputWithAKeyTypesTheMessageAndIgnoresTheText) {
    const auto field = mount("title", {0, 0, 200, 40}, "kuv.text_field");
    ASSERT_TRUE(run(R"({"op":"input","id":"title","text":"plain","key":"welcome","args":{"n":2}})").ok);
    // The expected text is resolved here in the same way instead of being spelled out, so the test
    // does not depend on the wording of the message. The JSON argument 2 corresponds to the number
    // 2.0.
    const std::string expected = localization::LocalizedText("welcome").arg("n", 2.0).resolve();
    EXPECT_EQ(posted_to(field), Events{ev::TextChanged{expected}});
}

TEST_F(ValueSteps, EachStepPostsItsEventUnchanged) {
    const auto node = mount("control");
    struct Case {
        std::string_view step;
        Events events;
    };
    // Values pass through without clamping: 150 and the index -1 arrive as given. set_value posts
    // a change and then a commit, both with the same value.
    const Case cases[] = {
        {R"({"op":"submit","id":"control"})", {ev::Submitted{}}},
        {R"({"op":"set_value","id":"control","value":150})", {ev::ValueChanged{150}, ev::ValueCommitted{150}}},
        {R"({"op":"toggle","id":"control","value":true})", {ev::SwitchChanged{true}}},
        {R"({"op":"toggle","id":"control","value":false})", {ev::SwitchChanged{false}}},
        {R"({"op":"activate","id":"control","index":7})", {ev::RowActivated{7}}},
        {R"({"op":"select","id":"control","index":-1})", {ev::Selected{-1}}},
        {R"({"op":"select","id":"control","index":2,"if_present":true})", {ev::Selected{2}}},
    };
    for (const auto& [step, events] : cases) {
        SCOPED_TRACE(std::string(step));
        EXPECT_EQ(events_of(step, node), events);
    }
}

// The state flipped is the one the widget shows, whatever the declared
// accessibility record says.
TEST_F(ValueSteps, ToggleWithoutValueFlipsTheStateTheWidgetShows) {
    auto& reading = install_own_tree<ReadingTree>();
    const auto node = mount_declared_on("done");
    // The step does not update the readout, so the test sets each state by hand: false shown posts
    // true, then true shown posts false. Both events stay in the list and are compared together.
    reading.readouts[node].checked = false;
    ASSERT_TRUE(run(R"({"op":"toggle","id":"done"})").ok);
    reading.readouts[node].checked = true;
    ASSERT_TRUE(run(R"({"op":"toggle","id":"done"})").ok);
    EXPECT_EQ(posted_to(node), (Events{ev::SwitchChanged{true}, ev::SwitchChanged{false}}));

    posted.clear();
    // With no state shown there is nothing to invert, and a guess would post a wrong event. The
    // failure is final and the message asks for an explicit value.
    reading.readouts[node].checked.reset();
    expect_failure(run(R"({"op":"toggle","id":"done"})"),
                   R"(toggle "done": the element shows no on/off state to flip; give the step a value)", false);
    EXPECT_TRUE(posted.empty());
}

// A picker takes only an index of an option it shows; other kinds take any.
TEST_F(ValueSteps, SelectOnAPickerRefusesAnIndexOutsideItsOptions) {
    auto& reading = install_own_tree<ReadingTree>();
    const auto picker = mount("sort", {0, 0, 200, 40}, "kuv.picker");
    const auto list = mount("rows");
    reading.readouts[picker].choice = ShownChoice{3, 0};
    // The list gets the same three options as the picker, so the different results below come from
    // the element's kind and not from its readout.
    reading.readouts[list].choice = ShownChoice{3, 0};
    struct Case {
        std::string_view step;
        std::optional<std::string_view> error;
    };
    // For three options the picker takes 0 to 2, so 3 and -1 are the nearest refused values. The
    // list takes 7 and -1 as they are.
    const Case cases[] = {
        {R"({"op":"select","id":"sort","index":2})", std::nullopt},
        {R"({"op":"select","id":"sort","index":0})", std::nullopt},
        {R"({"op":"select","id":"sort","index":3})", R"(select "sort": index 3 is out of range for 3 options)"},
        {R"({"op":"select","id":"sort","index":-1})", R"(select "sort": index -1 is out of range for 3 options)"},
        {R"({"op":"select","id":"rows","index":7})", std::nullopt},
        {R"({"op":"select","id":"rows","index":-1})", std::nullopt},
    };
    for (const auto& [step, error] : cases) {
        SCOPED_TRACE(std::string(step));
        posted.clear();
        const Response answer = run(step);
        if (error) {
            expect_failure(answer, *error, false);
            EXPECT_TRUE(posted.empty());
        } else {
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
            EXPECT_EQ(posted.size(), 1u);
        }
    }

    // A picker whose options are not known yet is a retryable failure, in contrast to an index out
    // of range, because the options may still appear.
    reading.readouts[picker].choice.reset();
    posted.clear();
    expect_failure(run(R"({"op":"select","id":"sort","index":0})"), R"(select "sort": the picker shows no options yet)",
                   true);
    EXPECT_TRUE(posted.empty());
}

TEST_F(ValueSteps, AbsentElementsAreWaitedForAndTouchNothing) {
    // Both forms of toggle are listed because the one without a value has to read the widget
    // first; it must report the missing element and not a missing state.
    for (std::string_view step : {
             R"({"op":"submit","id":"gone"})",
             R"({"op":"input","id":"gone","text":"x"})",
             R"({"op":"set_value","id":"gone","value":1})",
             R"({"op":"toggle","id":"gone"})",
             R"({"op":"toggle","id":"gone","value":true})",
             R"({"op":"activate","id":"gone","index":0})",
             R"({"op":"select","id":"gone","index":0})",
         }) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), "no element \"gone\"", true);
    }
    // if_present turns the missing element into a pass. Nothing has been cleared since the start
    // of the test, so the checks below cover this step and all the ones before it.
    EXPECT_TRUE(run(R"({"op":"select","id":"gone","index":0,"if_present":true})").ok);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(record->modifiers.empty());
}

}  // namespace
}  // namespace kuv::script::testing
