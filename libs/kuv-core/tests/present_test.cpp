/*
 * Follows a dialog request from its creation, through the task that awaits it, to the answer that
 * ends that task. The fixture runs on a headless tree whose record lists the dialogs shown and
 * cancelled. Creating a presentation only gives it an id; its first poll shows it in Native mode,
 * or leaves it pending without showing it in Scripted mode. An answer comes as a toolkit event or
 * from a script, and the waiting task sees it once the main loop runs. The dialog mode belongs to
 * the thread, so tests that choose it through the environment start their own threads.
 */
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/core/confirm_request.hpp>
#include <kuv/core/present.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gmock/gmock.h>

#include <thread>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// The title is the one field that varies, so tests tell requests apart by it.
AlertRequest alert(std::string title) { return {std::move(title), std::nullopt, {{"OK", ButtonRole::Default}}, 0}; }

class PresentTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        install_glib_posters();
        // A mode change is refused while a dialog is pending, so this assertion also shows that an
        // earlier Scripted test left nothing behind on this thread.
        ASSERT_TRUE(present::set_dialog_mode(DialogMode::Native));
    }
    void TearDown() override {
        // The dialog table lives with the thread: leave nothing pending.
        while (auto pending = present::latest_pending()) present::respond(pending->first, dialog_result::Dismissed{});
        // The task closures write to the fixture through this, so none may outlive it. The list
        // also holds ids of tasks that have already finished.
        for (TaskId id : tasks) task::cancel(id);
        CoreTest::TearDown();
    }

    // Spawns a task that awaits the presentation and stores its answer.
    TaskId await(Presentation presentation) {
        // The right side of an assignment is evaluated first, so the task has already had its
        // first poll when its id enters the list. The presentation moves into the closure, and
        // mutable lets poll change it there.
        return tasks.emplace_back() = task::spawn([this, presentation = std::move(presentation)](Context& cx) mutable {
            auto result = presentation.poll(cx);
            if (!result) return Poll::Pending;
            answer = std::move(result);
            return Poll::Ready;
        });
    }

    // Shared by the tasks of one test: whichever completes last leaves its result here.
    std::optional<DialogResult> answer;
    std::vector<TaskId> tasks;
};

TEST_F(PresentTest, IdsAreConsecutiveAndNothingShowsBeforeTheFirstPoll) {
    Presentation first = present::dialog(alert("one"));
    Presentation second = present::dialog(alert("two"));
    EXPECT_EQ(second.id(), first.id() + 1);
    EXPECT_TRUE(record->dialogs.empty());
    await(std::move(second));
    // The first presentation was created but never polled, so the second is the one dialog on
    // record.
    ASSERT_EQ(record->dialogs.size(), 1u);
    EXPECT_EQ(std::get<AlertRequest>(record->dialogs[0].second).title, "two");
}

TEST_F(PresentTest, TheToolkitsAnswerWakesTheAwaitingTask) {
    Presentation presentation = present::dialog(alert("ask"));
    // The id has to be read before the presentation moves into the task.
    const auto id = presentation.id();
    const TaskId waiting = await(std::move(presentation));
    HeadlessTree::inject(std::nullopt, ev::DialogAnswered{id, dialog_result::Response{0}});
    // The answer only wakes the task; the poll that stores the result happens when the loop runs.
    EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, DialogResult(dialog_result::Response{0}));
    EXPECT_FALSE(task::is_live(waiting));
    // A repeated answer finds nothing pending.
    HeadlessTree::inject(std::nullopt, ev::DialogAnswered{id, dialog_result::Dismissed{}});
    EXPECT_FALSE(present::respond_from_script(id, dialog_result::Dismissed{}));
}

TEST_F(PresentTest, AScriptAnswerTakesTheNativeDialogAway) {
    Presentation presentation = present::dialog(PromptRequest{"name?", "", "", "OK", "Cancel", std::nullopt});
    const auto id = presentation.id();
    await(std::move(presentation));
    EXPECT_TRUE(present::respond_from_script(id, dialog_result::Text{"Ada"}));
    // The dialog is still on screen when the script answers, so the toolkit is told to cancel it
    // by the same id.
    EXPECT_THAT(record->cancelled_dialogs, ElementsAre(id));
    EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, DialogResult(dialog_result::Text{"Ada"}));
}

TEST_F(PresentTest, ScriptedPresentationsWaitForTheNewestToBeAnswered) {
    ASSERT_TRUE(present::set_dialog_mode(DialogMode::Scripted));
    await(present::dialog(alert("older")));
    Presentation newer = present::dialog(OpenFileRequest{"open", {"txt"}, true});
    const auto newer_id = newer.id();
    await(std::move(newer));
    // Both presentations have been polled by now, yet in Scripted mode neither reaches the
    // toolkit.
    EXPECT_TRUE(record->dialogs.empty());
    auto latest = present::latest_pending();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->first, newer_id);
    EXPECT_EQ(std::get<OpenFileRequest>(latest->second).title, "open");

    // Switching would strand the two requests that still wait for a script's answer, so the call
    // fails and the mode stays Scripted.
    EXPECT_EQ(present::set_dialog_mode(DialogMode::Native).error(),
              "answer pending dialogs with respond before changing dialog_mode");
    // Setting the mode already in force succeeds even with dialogs pending.
    EXPECT_TRUE(present::set_dialog_mode(DialogMode::Scripted));

    EXPECT_TRUE(present::respond_from_script(newer_id, dialog_result::Files{{"/a.txt"}}));
    // Nothing was shown natively, so unlike in Native mode there is no dialog to cancel.
    EXPECT_TRUE(record->cancelled_dialogs.empty());
    EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, DialogResult(dialog_result::Files{{"/a.txt"}}));
    // With the newer request gone, the older one is now the latest pending, which is why the
    // result can be dereferenced directly.
    EXPECT_TRUE(present::respond_from_script(present::latest_pending()->first, dialog_result::Dismissed{}));
    EXPECT_FALSE(present::latest_pending());
}

TEST(DialogMode, IsScriptedOnlyForTheExactWord) {
    // A different capital or a trailing blank is enough to fall back to Native; the value is
    // neither trimmed nor folded.
    const struct {
        const char* value;
        DialogMode mode;
    } cases[] = {{"scripted", DialogMode::Scripted}, {"Scripted", DialogMode::Native},
                 {"scripted ", DialogMode::Native}, {"", DialogMode::Native}};
    for (const auto& [value, mode] : cases) {
        SCOPED_TRACE(value);
        // Must stay alive until the thread below has been joined, or the variable could be
        // restored before it is read.
        ScopedEnv env{{"KUV_TEST_DIALOGS", std::string(value)}};
        // The mode is read once per thread.
        std::thread([&] { EXPECT_EQ(present::dialog_mode(), mode); }).join();
    }
}

} // namespace
} // namespace kuv::testing

namespace kuv::testing {
namespace {

TEST(ScriptedDialogs, AnEnvironmentChosenScriptAnswersTheAwaitingTask) {
    install_glib_posters();
    ScopedEnv env{{"KUV_TEST_DIALOGS", std::string("scripted")}};
    // A fresh thread reads the variable anew and runs the default main loop
    // itself, so the task's polls run on the thread that owns it.
    std::thread([] {
        auto record = std::make_shared<HeadlessTree::Record>();
        install_tree(std::make_unique<HeadlessTree>(record));
        std::optional<DialogResult> answer;
        // Spawning polls once before it returns, and that makes the presentation pending for the
        // checks that follow.
        task::spawn([&, presentation = present::dialog(alert("Delete?"))](Context& cx) mutable {
            answer = presentation.poll(cx);
            return answer ? Poll::Ready : Poll::Pending;
        });
        EXPECT_EQ(present::dialog_mode(), DialogMode::Scripted);
        const auto pending = present::latest_pending();
        ASSERT_TRUE(pending);
        EXPECT_EQ(std::get<AlertRequest>(pending->second).title, "Delete?");
        EXPECT_TRUE(record->dialogs.empty());
        // Takes the id by value and is joined before the loop runs, so the posted answer is still
        // queued when the wait begins.
        std::thread([id = pending->first] {
            // Answered from the automation side: the request reaches the main thread first.
            post_to_main([id] { EXPECT_TRUE(present::respond_from_script(id, dialog_result::Response{1})); });
        }).join();
        EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, DialogResult(dialog_result::Response{1}));
        install_tree(nullptr);
    }).join();
}

TEST(ConfirmRequest, ReadsItsTitleOnceAndLabelsItsButtonsInTheActiveLocale) {
    on_fresh_thread([] {
        localization::set_locale("de");
        Signal<std::string> name{std::string("Konto")};
        std::vector<ConfirmRequest> built;
        // The effect runs once on creation and builds the first request. Had the title's read
        // subscribed it, the change to "Server" would add a second entry.
        create_effect([&] { built.push_back(confirm_request([&] { return name.get() + " entfernen?"; })); });
        name.set("Server");
        drain_effects();
        ASSERT_EQ(built.size(), 1u);  // the title's read left the effect alone
        EXPECT_EQ(built[0], (ConfirmRequest{"Konto entfernen?", "OK", "Abbrechen", std::nullopt, false}));
    });
}

} // namespace
} // namespace kuv::testing
