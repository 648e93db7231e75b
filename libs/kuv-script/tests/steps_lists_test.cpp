// List, outline and undo steps: the drivers' refusals reach the message.
#include "steps_fixture.hpp"

#include <kuv/window/edit_commands.hpp>

namespace kuv::script::testing {
namespace {

class ListSteps : public StepsTest {};

TEST_F(ListSteps, RefusalsNameTheStepTheElementAndTheReason) {
    mount("plain");
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    const Case cases[] = {
        {R"({"op":"reorder","id":"plain","from":0,"to":2})", R"(reorder "plain" 0->2: no list at this node)", false},
        {R"({"op":"delete_row","id":"plain","row":3})", R"(delete_row "plain" 3: no list at this node)", false},
        {R"({"op":"swipe_row","id":"plain","row":1,"action":0})", R"(swipe_row "plain" 1: no list at this node)",
         false},
        {R"({"op":"swipe_row","id":"plain","row":1,"action":0,"edge":"middle"})",
         R"(swipe_row "plain": edge "middle" (leading|trailing))", false},
        {R"({"op":"expand","id":"plain","row":"groceries"})", R"(expand "plain": no tree at this node)", false},
        {R"({"op":"reorder","id":"gone","from":0,"to":1})", R"(no element "gone")", true},
        {R"({"op":"delete_row","id":"gone","row":0})", R"(no element "gone")", true},
        {R"({"op":"swipe_row","id":"gone","row":0,"action":0})", R"(no element "gone")", true},
        {R"({"op":"expand","id":"gone","row":"a"})", R"(no element "gone")", true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    EXPECT_TRUE(posted.empty());
}

TEST_F(ListSteps, UndoAndRedoNeedTheApplicationsHistory) {
    expect_failure(run(R"({"op":"undo"})"), "no undo stack installed", false);
    expect_failure(run(R"({"op":"redo"})"), "no undo stack installed", false);

    std::vector<std::uint8_t> kinds;
    set_history_observer(
        std::make_shared<const std::function<void(std::uint8_t)>>([&](std::uint8_t kind) { kinds.push_back(kind); }));
    EXPECT_TRUE(run(R"({"op":"undo"})").ok);
    EXPECT_TRUE(run(R"({"op":"redo"})").ok);
    set_history_observer(nullptr);
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 1}));
}

}  // namespace
}  // namespace kuv::script::testing
