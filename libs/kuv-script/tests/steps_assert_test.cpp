// Element assertions and focus against the framework's view of an element.
#include "reading_tree.hpp"
#include "steps_fixture.hpp"

#include <kuv/core/input_tree.hpp>
#include <kuv/core/tree_access.hpp>

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <kuv/spec/placeholder.hpp>

#include <fmt/format.h>

namespace kuv::script::testing {
namespace {

// The tests mount elements, run a step given as JSON text and check the Response. Each failure
// handed to expect_failure in these tests is retryable, since the state of the tree may still
// change before the step's time runs out.
class AssertSteps : public StepsTest {};

// One id goes through three states: absent, present with an empty frame, and shown. assert_missing
// passes only in the first, assert_hidden in the first two, and assert_visible only in the last.
TEST_F(AssertSteps, PresenceVisibilityAndHiding) {
    expect_failure(run(R"({"op":"assert_visible","id":"corvane_website"})"), "no element \"corvane_website\"", true);
    EXPECT_TRUE(run(R"({"op":"assert_missing","id":"corvane_website"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_hidden","id":"corvane_website"})").ok);

    // The frame is x, y, width, height. A height of 0 leaves the element present but not visible,
    // which is what separates hidden from missing.
    const auto node = mount("corvane_website", {0, 0, 200, 0});
    expect_failure(run(R"({"op":"assert_visible","id":"corvane_website"})"), "\"corvane_website\" has no visible frame", true);
    expect_failure(run(R"({"op":"assert_missing","id":"corvane_website"})"), "element \"corvane_website\" is present", true);
    const Response hidden = run(R"({"op":"assert_hidden","id":"corvane_website"})");
    EXPECT_TRUE(hidden.ok);
    ASSERT_EQ(hidden.id_evidence.size(), 1u);
    // A step that passes because the element is not shown records its id as negative evidence; the
    // visible check below records the same id as an assertion.
    EXPECT_EQ(hidden.id_evidence[0].use_class, IdEvidenceClass::negative);

    headless->set_frame(node, {0, 0, 200, 40});
    const Response visible = run(R"({"op":"assert_visible","id":"corvane_website"})");
    EXPECT_TRUE(visible.ok);
    ASSERT_EQ(visible.id_evidence.size(), 1u);
    EXPECT_EQ(visible.id_evidence[0].use_class, IdEvidenceClass::assertion);
    expect_failure(run(R"({"op":"assert_hidden","id":"corvane_website"})"), "element \"corvane_website\" is shown", true);
}

TEST_F(AssertSteps, TextComparesWithoutIsolationMarks) {
    const auto node = mount("due");
    // The escapes are the UTF-8 bytes of U+2068 and U+2069. A hex escape swallows every hex digit
    // that follows it, so a word starting with a letter from a to f could not come straight after
    // one.
    tree::set_input_value(node, "Due \xE2\x81\xA8Monday\xE2\x81\xA9");
    struct Case {
        std::string_view step;
        std::optional<std::string_view> error;
    };
    const Case cases[] = {
        {R"({"op":"assert_text","id":"due","text":"Due Monday"})", std::nullopt},
        {R"({"op":"assert_text","id":"due","text":"Due \u2068Monday\u2069"})", std::nullopt},
        {R"({"op":"assert_text","id":"due","text":"Due Tuesday"})",
         R"("due": expected "Due Tuesday", found "Due Monday")"},
        {R"({"op":"assert_text","id":"due"})", R"("due": expected "", found "Due Monday")"},
        {R"({"op":"assert_text","id":"gone","text":"x"})", R"(no element "gone")"},
    };
    for (const auto& [step, error] : cases) {
        SCOPED_TRACE(std::string(step));
        const Response answer = run(step);
        if (error)
            expect_failure(answer, *error, true);
        else
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    }
}

// The key wins over `text` in both directions: the resolved message passes although `text`
// differs, and a node that holds exactly `text` still fails.
TEST_F(AssertSteps, TextWithAKeyExpectsTheMessageOnly) {
    const auto node = mount("title");
    // Resolved at run time, so the test does not depend on the wording or language of the message.
    const std::string message = localization::LocalizedText("welcome").resolve();
    tree::set_input_value(node, message);
    EXPECT_TRUE(run(R"({"op":"assert_text","id":"title","key":"welcome","text":"ignored"})").ok);
    tree::set_input_value(node, "ignored");
    expect_failure(run(R"({"op":"assert_text","id":"title","key":"welcome","text":"ignored"})"),
                   fmt::format("\"title\": expected {}, found \"ignored\"", script::quoted(message)), true);
}

// A number is compared with the element's numeric value, a string with its exact text and a
// boolean with its on state. Null, arrays and objects match nothing. A failure prints all three
// readings, whichever was compared.
TEST_F(AssertSteps, ValueComparesByTheKindOfTheExpectedValue) {
    // The tree is replaced before mounting, so that the node belongs to the tree whose readouts
    // are set below.
    auto& reading = install_own_tree<ReadingTree>();
    const auto node = mount("count");
    tree::set_input_value(node, "3.4");
    reading.readouts[node].checked = true;
    struct Case {
        std::string_view expected;
        std::optional<std::string_view> error;
    };
    // Numbers pass when they are less than one half off: 3.4 against 3 is 0.4 off and passes,
    // against 2.9 it is 0.5 off and fails. The string "3" fails where the number 3 passes, because
    // the text is "3.4".
    const Case cases[] = {
        {"3", std::nullopt},
        {"3.1", std::nullopt},
        {R"("3.4")", std::nullopt},
        {"true", std::nullopt},
        {"2.9", R"("count": expected 2.9, probe text="3.4" value=3.4 flag=true)"},
        {R"("3")", R"("count": expected "3", probe text="3.4" value=3.4 flag=true)"},
        {"false", R"("count": expected false, probe text="3.4" value=3.4 flag=true)"},
        {"null", R"("count": expected null, probe text="3.4" value=3.4 flag=true)"},
        {"[3]", R"("count": expected [3], probe text="3.4" value=3.4 flag=true)"},
        {R"({"v":3})", R"("count": expected {"v":3}, probe text="3.4" value=3.4 flag=true)"},
    };
    for (const auto& [expected, error] : cases) {
        SCOPED_TRACE(std::string(expected));
        // The expected value is spliced in as raw JSON, so its type reaches the step unchanged.
        // The doubled braces are fmt's escape for single ones.
        const Response answer = run(fmt::format(R"({{"op":"assert_value","id":"count","value":{}}})", expected));
        if (error)
            expect_failure(answer, *error, true);
        else
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    }

    // Exactly one half off fails from this side too: 3.5 against 3.
    tree::set_input_value(node, "3.5");
    expect_failure(run(R"({"op":"assert_value","id":"count","value":3})"),
                   R"("count": expected 3, probe text="3.5" value=3.5 flag=true)", true);
    // Empty text reads as the number 0, so 1 is a whole unit off.
    tree::set_input_value(node, "");
    expect_failure(run(R"({"op":"assert_value","id":"count","value":1})"),
                   R"("count": expected 1, probe text="" value=0 flag=true)", true);
}

// The on state is the one the widget shows; an element whose widget shows
// none reads as off.
TEST_F(AssertSteps, ValueReadsTheOnStateTheWidgetShows) {
    auto& reading = install_own_tree<ReadingTree>();
    const auto node = mount_declared_on("done");
    struct Case {
        std::optional<bool> shown;
        std::string_view expected;
        std::optional<std::string_view> error;
    };
    // Each of the three shown states meets both expected values. A missing state gives the same
    // message as a shown false, with flag=false.
    const Case cases[] = {
        {false, "false", std::nullopt},
        {false, "true", R"("done": expected true, probe text="" value=0 flag=false)"},
        {true, "true", std::nullopt},
        {true, "false", R"("done": expected false, probe text="" value=0 flag=true)"},
        {std::nullopt, "true", R"("done": expected true, probe text="" value=0 flag=false)"},
        {std::nullopt, "false", std::nullopt},
    };
    for (const auto& [shown, expected, error] : cases) {
        SCOPED_TRACE(fmt::format("shown {} expected {}", shown ? fmt::to_string(*shown) : "none", expected));
        // Overwritten in each round on the same node, so no case depends on the one before it.
        reading.readouts[node].checked = shown;
        const Response answer = run(fmt::format(R"({{"op":"assert_value","id":"done","value":{}}})", expected));
        if (error)
            expect_failure(answer, *error, true);
        else
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    }
}

TEST_F(AssertSteps, FramesAreComparedWithinTheTolerance) {
    mount("card", {10, 20, 101, 40});
    mount("panel", {5, 5, 300, 300});
    struct Case {
        std::string_view step;
        std::optional<std::string_view> error;
    };
    // Every mismatch is listed in one message, joined by a semicolon. An unknown `relative_to`
    // fails the step even when no position is asked for.
    const Case cases[] = {
        {R"({"op":"assert_frame","id":"card","width":100})", std::nullopt},
        {R"({"op":"assert_frame","id":"card","width":100,"height":40,"x":10,"y":20})", std::nullopt},
        {R"({"op":"assert_frame","id":"card","x":5,"y":15,"relative_to":"panel"})", std::nullopt},
        {R"({"op":"assert_frame","id":"card","width":99.5,"tolerance":0.25})", R"("card": Kuv width 101.0 ≠ 99.5)"},
        {R"({"op":"assert_frame","id":"card","width":90,"height":30})",
         R"("card": Kuv width 101.0 ≠ 90; Kuv height 40.0 ≠ 30)"},
        {R"({"op":"assert_frame","id":"card","x":10,"relative_to":"panel"})", R"("card": Kuv x 5.0 ≠ 10)"},
        {R"({"op":"assert_frame","id":"card","relative_to":"gone"})", R"(no element "gone")"},
        {R"({"op":"assert_frame","id":"gone"})", R"(no element "gone")"},
    };
    for (const auto& [step, error] : cases) {
        SCOPED_TRACE(std::string(step));
        const Response answer = run(step);
        if (error) {
            expect_failure(answer, *error, true);
        } else {
            ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
            // A step that passes still lists the frame as unread, next to its ok.
            EXPECT_EQ(answer.data, Json::parse(R"({"unread":["frame"]})"));
        }
    }
    // Built by hand and given no frame. The step then fails although it names no size or position
    // to compare.
    const auto bare = tree::create_node("kuv.container", {});
    with_tree([&](Tree& tree) {
        tree.append_child(root, bare);
        tree.set_element_id(bare, "bare");
    });
    expect_failure(run(R"({"op":"assert_frame","id":"bare"})"), R"("bare" has no frame)", true);
}

// Properties without a reader leave the step ok and come back under `unread`, in the order
// expected here. `enabled` and `visible` are read, so they are compared and stay off that list.
TEST_F(AssertSteps, NativePropertiesNobodyReadsAreListedNotFailed) {
    mount("done");
    Response answer = run(R"({"op":"assert_native","id":"done","checked":true})");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.data, Json::parse(R"({"unread":["checked"]})"));

    answer = run(R"({"op":"assert_native","id":"done","text":"a","number":1,"enabled":true,"visible":true})");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.data, Json::parse(R"({"unread":["text","number"]})"));

    // Disabling the root is enough: the element reads as disabled through its ancestor, although
    // nothing was set on the element itself.
    tree::set_enabled(root, false);
    expect_failure(run(R"({"op":"assert_native","id":"done","enabled":true})"),
                   R"("done": Kuv has enabled=false, expected true)", true);
    EXPECT_TRUE(run(R"({"op":"assert_native","id":"done","enabled":false})").ok);
    EXPECT_FALSE(run(R"({"op":"assert_native","id":"gone"})").ok);
}

TEST_F(AssertSteps, PlaceholdersFailUnlessAllowed) {
    placeholder::report("kuv.zz_chart", "headless");
    placeholder::report("kuv.zz_map", "headless");
    // Only one of the two reported kinds is allowed, so the message must name the chart and leave
    // out the map.
    const Response answer = run(R"({"op":"assert_no_placeholders","allow":["kuv.zz_map"]})");
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.retryable);
    EXPECT_NE(answer.error_text->find("kuv.zz_chart — no renderer on this backend."), std::string::npos)
        << *answer.error_text;
    EXPECT_EQ(answer.error_text->find("kuv.zz_map"), std::string::npos);
    // Allowing every kind recorded so far, and not just the two above, keeps this passing when
    // something else has reported a placeholder as well.
    EXPECT_TRUE(run(fmt::format(R"({{"op":"assert_no_placeholders","allow":{}}})",
                                Json(placeholder::recorded_kinds()).dump()))
                    .ok);
}

// The request and the reported state are separate: `focus` passes only when the tree says the
// element has the focus state asked for, and `assert_focused` reads that state without asking for
// it.
TEST_F(AssertSteps, FocusPassesOnlyOnceTheToolkitReportsIt) {
    const auto caption = mount("caption", {0, 0, 200, 40}, "kuv.label");
    mount("title", {0, 40, 200, 40}, "kuv.text_field");
    // A label takes the request but reports no focus, as on GTK: the step
    // keeps waiting, however often it is tried.
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        expect_failure(run(R"({"op":"focus","id":"caption"})"),
                       "\"caption\": waiting for the toolkit to report focused=true", true);
    }
    expect_failure(run(R"({"op":"assert_focused","id":"caption"})"),
                   "\"caption\": expected focused=true, found focused=false", true);
    // The label never reported focus, so expecting false passes although focus was requested many
    // times.
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"caption","focused":false})").ok);

    // A field reports gaining focus and losing it.
    EXPECT_TRUE(run(R"({"op":"focus","id":"title"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"title"})").ok);
    EXPECT_TRUE(run(R"({"op":"focus","id":"title","focused":false})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"title","focused":false})").ok);

    // The toolkit reports the label focused after all, through the tree.
    with_tree([&](InputTree& input) { input.set_focus_state(caption, true); });
    // The same step that failed in every round above passes now, since only the reported state has
    // changed.
    EXPECT_TRUE(run(R"({"op":"focus","id":"caption"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"caption"})").ok);
    expect_failure(run(R"({"op":"focus","id":"gone"})"), "no element \"gone\"", true);
}

}  // namespace
}  // namespace kuv::script::testing
