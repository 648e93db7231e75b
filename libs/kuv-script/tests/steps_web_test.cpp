// The web_eval step against an evaluator registered for a piece kind.
#include "steps_fixture.hpp"

#include <kuv/automation/piece_ops.hpp>

namespace kuv::script::testing {
namespace {

// A web_eval step spans several attempts: the first sends the script to the evaluator registered
// for the element's kind, and later ones fail as retryable until the result is in and can be
// checked. The evaluator here stores scripts and completions, so a test decides through reply when
// the engine answers, or leaves it silent. The number of stored scripts shows how often the engine
// was really asked.
class WebSteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        // An engine that keeps each completion until the test answers it.
        piece_ops::register_operation("kuv.zz_webview", "kuv.webview.eval",
                                      [this](NodeId, std::string_view script, piece_ops::Completion completion) {
                                          // The script arrives as a view, so it is copied into a
                                          // string that can be read after the call has returned.
                                          scripts.emplace_back(script);
                                          replies.push_back(std::move(completion));
                                      });
        // The element must have the same kind as the registration above, as the step finds its
        // evaluator by kind.
        mount("page", {0, 0, 200, 200}, "kuv.zz_webview");
    }

    void reply(std::expected<std::string, std::string> answer) {
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps front()
        // from being used on an empty list.
        ASSERT_FALSE(replies.empty());
        auto completion = std::move(replies.front());
        // The oldest request is answered first and taken off the list before its completion runs,
        // so each completion is used once.
        replies.erase(replies.begin());
        std::move(completion)(std::move(answer));
    }

    std::vector<std::string> scripts;
    std::vector<piece_ops::Completion> replies;
};

TEST_F(WebSteps, TheFirstAttemptSendsTheScriptAndALaterOneChecksTheResult) {
    struct Case {
        std::string_view step;
        std::expected<std::string, std::string> answer;
        std::optional<std::string_view> error;
    };
    // A result that is a JSON string is compared by its content, so "ok" in quotes matches the
    // text ok, and 42 matches as a number. An empty contains matches any result, and a step with
    // neither text nor contains accepts whatever comes back. An engine error becomes the failure
    // text.
    const Case cases[] = {
        {R"({"op":"web_eval","id":"page","script":"a;","text":"ok"})", R"("ok")", std::nullopt},
        {R"({"op":"web_eval","id":"page","script":"b;","text":"42"})", "42", std::nullopt},
        {R"({"op":"web_eval","id":"page","script":"c;","contains":"wor"})", R"("hello world")", std::nullopt},
        {R"({"op":"web_eval","id":"page","script":"d;","contains":""})", "{}", std::nullopt},
        {R"({"op":"web_eval","id":"page","script":"e;"})", "anything", std::nullopt},
        {R"({"op":"web_eval","id":"page","script":"f;","contains":"bye"})", R"("hello")",
         R"(web_eval "page": result "hello" does not contain "bye")"},
        {R"({"op":"web_eval","id":"page","script":"g;","text":"ok"})", R"("no")",
         R"(web_eval "page": result "no", expected "ok")"},
        {R"({"op":"web_eval","id":"page","script":"h;","text":"ok"})", std::unexpected("ReferenceError: h"),
         R"(web_eval "page": ReferenceError: h)"},
    };
    for (const auto& [step, answer, error] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), R"(web_eval "page": awaiting the engine)", true);
        // The second attempt must only wait and not send the script again. The count after the
        // loop proves it: eight cases with three runs each leave eight scripts.
        expect_failure(run(step), R"(web_eval "page": awaiting the engine)", true);
        reply(answer);
        const Response checked = run(step);
        if (error)
            expect_failure(checked, *error, true);
        else
            EXPECT_TRUE(checked.ok) << checked.error_text.value_or("");
    }
    EXPECT_EQ(scripts.size(), std::size(cases));
}

TEST_F(WebSteps, AnEngineThatStaysSilentIsAskedAgain) {
    const std::string_view step = R"({"op":"web_eval","id":"page","script":"slow;"})";
    // The loop runs 27 times: one attempt that sends and 26 that wait. The 28th attempt, below,
    // gives up on the old request and sends the script again.
    for (int attempt = 0; attempt <= 26; ++attempt) run(step);
    EXPECT_EQ(scripts.size(), 1u);
    run(step);
    EXPECT_EQ(scripts.size(), 2u);
}

TEST_F(WebSteps, OnlyWebViewsEvaluate) {
    mount("label");
    // The wrong kind of element is a final failure, since waiting won't give it an evaluator,
    // while an absent element stays retryable.
    expect_failure(run(R"({"op":"web_eval","id":"label","script":"a;"})"),
                   R"(web_eval "label": not a web view (or no webview piece registered an evaluator))", false);
    expect_failure(run(R"({"op":"web_eval","id":"gone","script":"a;"})"), R"(no element "gone")", true);
}

}  // namespace
}  // namespace kuv::script::testing
