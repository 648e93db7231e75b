// Element assertions and focus against the framework's view of an element.
#include "steps_fixture.hpp"

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

namespace kuv::script::testing {
namespace {

class AssertSteps : public StepsTest {};

TEST_F(AssertSteps, PresenceVisibilityAndHiding) {
    expect_failure(run(R"({"op":"assert_visible","id":"corvane_website"})"), "no element \"corvane_website\"", true);
    EXPECT_TRUE(run(R"({"op":"assert_missing","id":"corvane_website"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_hidden","id":"corvane_website"})").ok);

    const auto node = mount("corvane_website", {0, 0, 200, 0});
    expect_failure(run(R"({"op":"assert_visible","id":"corvane_website"})"), "\"corvane_website\" has no visible frame", true);
    expect_failure(run(R"({"op":"assert_missing","id":"corvane_website"})"), "element \"corvane_website\" is present", true);
    const Response hidden = run(R"({"op":"assert_hidden","id":"corvane_website"})");
    EXPECT_TRUE(hidden.ok);
    ASSERT_EQ(hidden.id_evidence.size(), 1u);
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

TEST_F(AssertSteps, TextWithAKeyExpectsTheMessageOnly) {
    const auto node = mount("title");
    const std::string message = localization::LocalizedText("welcome").resolve();
    tree::set_input_value(node, message);
    EXPECT_TRUE(run(R"({"op":"assert_text","id":"title","key":"welcome","text":"ignored"})").ok);
    tree::set_input_value(node, "ignored");
    expect_failure(run(R"({"op":"assert_text","id":"title","key":"welcome","text":"ignored"})"),
                   fmt::format("\"title\": expected {}, found \"ignored\"", script::quoted(message)), true);
}

TEST_F(AssertSteps, ValueComparesByTheKindOfTheExpectedValue) {
    const auto node = mount("count");
    tree::set_input_value(node, "3.4");
    Accessibility on;
    on.flag = true;
    tree::set_accessibility(node, on);
    struct Case {
        std::string_view expected;
        std::optional<std::string_view> error;
    };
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
        const Response answer = run(fmt::format(R"({{"op":"assert_value","id":"count","value":{}}})", expected));
        if (error)
            expect_failure(answer, *error, true);
        else
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    }

    tree::set_input_value(node, "3.5");
    expect_failure(run(R"({"op":"assert_value","id":"count","value":3})"),
                   R"("count": expected 3, probe text="3.5" value=3.5 flag=true)", true);
    tree::set_input_value(node, "");
    expect_failure(run(R"({"op":"assert_value","id":"count","value":1})"),
                   R"("count": expected 1, probe text="" value=0 flag=true)", true);
}

TEST_F(AssertSteps, FocusPassesOnlyOnceTheToolkitReportsIt) {
    const auto node = mount("title", {0, 0, 200, 40}, "kuv.text_field");
    // The headless tree takes the request but reports nothing: the step
    // keeps waiting, however often it is tried.
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        expect_failure(run(R"({"op":"focus","id":"title"})"), "\"title\": waiting for the toolkit to report focused=true",
                       true);
    }
    EXPECT_TRUE(headless->node(node)->focused);
    expect_failure(run(R"({"op":"assert_focused","id":"title"})"), "\"title\": expected focused=true, found focused=false",
                   true);
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"title","focused":false})").ok);

    note_focus_state(node, true);
    EXPECT_TRUE(run(R"({"op":"focus","id":"title"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_focused","id":"title"})").ok);
    expect_failure(run(R"({"op":"focus","id":"gone"})"), "no element \"gone\"", true);
}

}  // namespace
}  // namespace kuv::script::testing
