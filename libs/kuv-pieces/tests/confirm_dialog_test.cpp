/*
 * Checks what a confirm dialog asks and how each dialog result turns into yes or no. Dialogs run
 * in scripted mode: ask() spawns a task that polls the dialog, answers the pending alert and runs
 * the main loop until the task has its answer. The request last shown is kept for checks on its
 * text and buttons.
 */
#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/confirm_dialog.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class ConfirmDialogTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        // The default labels are compared as English text, and a test may switch the locale, so it
        // is set again before each one.
        localization::set_locale("en");
        ASSERT_TRUE(present::set_dialog_mode(DialogMode::Scripted));
    }
    // Alerts left open by a failed test are dismissed and the last task is cancelled before the
    // base fixture is torn down.
    void TearDown() override {
        while (auto pending = present::latest_pending()) present::respond(pending->first, dialog_result::Dismissed{});
        if (waiting) task::cancel(*waiting);
        MainLoopTest::TearDown();
    }

    // Awaits the confirmation in a task and answers the pending alert with `result`.
    std::optional<bool> ask(ConfirmDialog dialog, DialogResult result) {
        std::optional<bool> answer;
        // The task owns the running dialog and writes to a local of ask(), which the loop below
        // waits for.
        waiting = task::spawn([&answer, run = std::move(dialog).run()](Context& cx) mutable {
            answer = run.poll(cx);
            return answer ? Poll::Ready : Poll::Pending;
        });
        // The alert must be pending as soon as spawn returns. If it is not, the nullopt equals
        // neither true nor false and fails the comparison.
        auto pending = present::latest_pending();
        if (!pending) return std::nullopt;
        shown = std::get<AlertRequest>(pending->second);
        EXPECT_TRUE(present::respond_from_script(pending->first, std::move(result)));
        EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
        return answer;
    }

    std::optional<TaskId> waiting;
    AlertRequest shown;
};

TEST_F(ConfirmDialogTest, OnlyTheConfirmButtonAnswersYes) {
    struct Case {
        const char* name;
        DialogResult result;
        bool yes;
    };
    // A response carries the button's index: 0 is Cancel, 1 confirms. The text "1" is still a no,
    // since it is not a button response.
    for (const Case& c : {Case{"cancel", dialog_result::Response{0}, false}, Case{"confirm", dialog_result::Response{1}, true},
                          Case{"text", dialog_result::Text{"1"}, false}, Case{"closed", dialog_result::Dismissed{}, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(ConfirmDialog("Remove?"), c.result), c.yes);
    }
    EXPECT_EQ(shown.title, "Remove?");
    EXPECT_THAT(shown.buttons, ::testing::ElementsAre(DialogButton{"Cancel", ButtonRole::Cancel},
                                                      DialogButton{"OK", ButtonRole::Default}));
}

TEST_F(ConfirmDialogTest, ADestructiveQuestionMarksOnlyTheConfirmButton) {
    ask(ConfirmDialog("Delete the server?").message("It cannot be undone.").confirm_label_text("Delete").destructive(),
        dialog_result::Response{1});
    EXPECT_EQ(shown.message, "It cannot be undone.");
    EXPECT_THAT(shown.buttons, ::testing::ElementsAre(DialogButton{"Cancel", ButtonRole::Cancel},
                                                      DialogButton{"Delete", ButtonRole::Destructive}));
}

TEST_F(ConfirmDialogTest, LabelsKeepTheLanguageOfTheirMaking) {
    // The labels are settled here, under "en"; the switch comes before the dialog runs.
    ConfirmDialog dialog("Frage");
    localization::set_locale("de");
    ask(std::move(dialog), dialog_result::Response{0});
    EXPECT_EQ(shown.buttons[0].label, "Cancel");
    EXPECT_EQ(shown.buttons[1].label, "OK");
}

} // namespace
} // namespace kuv::testing
