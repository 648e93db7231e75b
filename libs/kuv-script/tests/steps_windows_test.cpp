// Dialog, size-class and window steps against the presentation state.
#include "steps_fixture.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/task.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/tree/testing/fresh_core.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/window/windows.hpp>

#include <algorithm>

namespace kuv::script::testing {
namespace {

// Runs JSON steps through `run` and compares their results with the dialogs pending on the thread,
// the size class in force and the table of open windows. The `WindowSteps` fixture switches
// dialogs to scripted mode, so a dialog raised with `ask` stays pending until a respond step or
// `TearDown` answers it. Each `ask` spawns a task that moves its answer into `answers` when
// polled, so a test runs the loop before it reads them. The window closing test does without the
// fixture and works on a fresh core of its own.
AlertRequest alert(std::string title) { return {std::move(title), std::nullopt, {{"OK", ButtonRole::Default}}, 0}; }

class WindowSteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        kuv::testing::install_glib_posters();
        ASSERT_TRUE(present::set_dialog_mode(kuv::DialogMode::Scripted));
    }
    // The order matters: pending dialogs are answered first, because the mode is not to change
    // while one waits, and the mode goes back to native before the base fixture is torn down.
    void TearDown() override {
        // The presentation table lives with the thread: leave nothing pending.
        while (auto pending = present::latest_pending()) present::respond(pending->first, dialog_result::Dismissed{});
        // The tasks capture `this`, so one that outlived the fixture would write into a destroyed
        // `answers`. Ids are never taken off the list, so finished tasks are cancelled too.
        for (TaskId id : tasks) task::cancel(id);
        ASSERT_TRUE(present::set_dialog_mode(kuv::DialogMode::Native));
        StepsTest::TearDown();
    }

    // Presents the request from a task that keeps the answer under its title.
    void ask(DialogRequest request) {
        // Copied out before the next statement moves the request away. The visit compiles only
        // while every request type has a `title` of the same type.
        const std::string title = std::visit([](const auto& asked) { return asked.title; }, request);
        // The capture initialiser calls `present::dialog` while `ask` itself runs, not at the
        // task's first poll, so successive calls present in call order.
        tasks.push_back(task::spawn([this, title, presentation = present::dialog(std::move(request))](
                                        Context& cx) mutable {
            auto result = presentation.poll(cx);
            // An empty result means no answer yet; the task stays alive and is polled again.
            if (!result) return Poll::Pending;
            answers.emplace_back(title, std::move(*result));
            return Poll::Ready;
        }));
    }

    // In the order the tasks finished, which need not be the order of asking.
    std::vector<std::pair<std::string, DialogResult>> answers;
    std::vector<TaskId> tasks;
};

TEST_F(WindowSteps, TheOldestPresentationIsCheckedAndAnsweredFirst) {
    EXPECT_TRUE(run(R"({"op":"assert_not_presented"})").ok);
    expect_failure(run(R"({"op":"assert_presented"})"), "no modal presented", true);
    expect_failure(run(R"({"op":"respond","button":0})"), "no modal to respond to", true);

    // The bytes are the isolation marks U+2068 and U+2069. The unanswered-presentation message
    // shows them escaped, title matching leaves them out, and the stored answer keeps them because
    // `ask` copies the title unchanged.
    ask(alert("Delete \xE2\x81\xA8Groceries\xE2\x81\xA9?"));
    ask(PromptRequest{"Rename", "", "", "OK", "Cancel", std::nullopt});
    expect_failure(run(R"({"op":"assert_not_presented"})"), R"(unanswered presentation: "Delete \u{2068}Groceries\u{2069}?")",
                   true);
    EXPECT_TRUE(run(R"({"op":"assert_presented"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_presented","title":"Delete Groceries?"})").ok);
    // "Rename" is pending as well, but only the oldest presentation is compared, so its title does
    // not match yet.
    expect_failure(run(R"({"op":"assert_presented","title":"Rename"})"),
                   R"(modal title "Delete Groceries?" != expected "Rename")", true);

    // The alert has a single button, index 0, yet 1 is accepted and arrives as `Response{1}`: the
    // step passes the index on as given.
    ASSERT_TRUE(run(R"({"op":"respond","button":1})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_presented","title":"Rename"})").ok);
    // Text takes precedence over a path, so the answer is `Text` and not `Files`.
    ASSERT_TRUE(run(R"({"op":"respond","text":"Errands","path":"ignored"})").ok);
    EXPECT_TRUE(run(R"({"op":"assert_not_presented"})").ok);

    const std::vector<std::pair<std::string, DialogResult>> expected{
        {"Delete \xE2\x81\xA8Groceries\xE2\x81\xA9?", dialog_result::Response{1}},
        {"Rename", dialog_result::Text{"Errands"}},
    };
    // Responding ends the pending state at once, but the answers are appended only when the tasks
    // are polled.
    ASSERT_TRUE(kuv::testing::run_loop_until([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, expected);
}

TEST_F(WindowSteps, RespondBuildsTheAnswerByTheFirstFieldThatApplies) {
    struct Case {
        std::string_view step;
        DialogResult answer;
    };
    // Dismiss beats a button, a path beats a button, and a step with no field dismisses. An
    // absolute path is kept as it is, while "out.txt" is placed under `scratch_dir()`.
    const Case cases[] = {
        {R"({"op":"respond","dismiss":true,"button":2})", dialog_result::Dismissed{}},
        {R"({"op":"respond"})", dialog_result::Dismissed{}},
        {R"({"op":"respond","button":-1})", dialog_result::Response{-1}},
        {R"({"op":"respond","path":"/home/me/a b.txt","button":0})", dialog_result::Files{{"/home/me/a b.txt"}}},
        {R"({"op":"respond","path":"out.txt"})", dialog_result::Files{{(scratch_dir() / "out.txt").string()}}},
    };
    for (const auto& [step, answer] : cases) {
        SCOPED_TRACE(std::string(step));
        // Without this the wait below would end at once on the previous case's answer, and
        // `answers[0]` would be that stale one.
        answers.clear();
        ask(alert("Question"));
        ASSERT_TRUE(run(step).ok);
        ASSERT_TRUE(kuv::testing::run_loop_until([&] { return !answers.empty(); }));
        EXPECT_EQ(answers[0].second, answer);
    }
}

TEST_F(WindowSteps, DialogModeChangesOnlyWithNothingPending) {
    ask(alert("Pending"));
    // Naming the mode already in force succeeds even with a dialog pending; only a real change is
    // refused.
    EXPECT_TRUE(run(R"({"op":"dialog_mode","mode":"scripted"})").ok);
    expect_failure(run(R"({"op":"dialog_mode","mode":"native"})"),
                   "answer pending dialogs with respond before changing dialog_mode", false);
    ASSERT_TRUE(run(R"({"op":"respond"})").ok);
    EXPECT_TRUE(run(R"({"op":"dialog_mode","mode":"native"})").ok);
    EXPECT_EQ(present::dialog_mode(), kuv::DialogMode::Native);
}

TEST_F(WindowSteps, SizeClassesAreForcedByNameAndCleared) {
    struct Case {
        std::string_view step;
        std::optional<SizeClass> forced;
    };
    // A height left out counts as expanded, as the first case shows.
    const Case cases[] = {
        {R"({"op":"size_class","width":"medium"})", SizeClass{WidthClass::Medium, HeightClass::Expanded}},
        {R"({"op":"size_class","width":"extra-large","height":"compact"})",
         SizeClass{WidthClass::ExtraLarge, HeightClass::Compact}},
        {R"({"op":"size_class","width":"compact","height":"medium"})",
         SizeClass{WidthClass::Compact, HeightClass::Medium}},
    };
    for (const auto& [step, forced] : cases) {
        SCOPED_TRACE(std::string(step));
        ASSERT_TRUE(run(step).ok);
        EXPECT_EQ(ambient::current_size_class(), forced);
    }
    // Names are matched with their case, so "Medium" is refused where "medium" is accepted.
    expect_failure(run(R"({"op":"size_class","width":"Medium"})"),
                   R"(size_class: unknown width "Medium" (auto|compact|medium|expanded|large|extra-large))", false);
    expect_failure(run(R"({"op":"size_class","width":"large","height":"tall"})"),
                   R"(size_class: unknown height "tall" (compact|medium|expanded))", false);
    // With width "auto" the height is not examined: "tall", refused just above, passes here.
    EXPECT_TRUE(run(R"({"op":"size_class","width":"auto","height":"tall"})").ok);
}

TEST_F(WindowSteps, ResizeWaitsForTheMeasuredWidthClass) {
    ambient::set_size_class_override({WidthClass::Large, HeightClass::Medium});
    EXPECT_TRUE(run(R"({"op":"resize","width":840})").ok);
    const auto measured = ambient::current_size_class();
    // Rebuilds the text the failure message gives for the class. The arrays are indexed by enum
    // value, so their order must follow `WidthClass` and `HeightClass`.
    const std::string report =
        measured ? "Some(SizeClass { width: " +
                       std::string(std::array{"Compact", "Medium", "Expanded", "Large", "ExtraLarge"}[std::size_t(
                           measured->width)]) +
                       ", height: " +
                       std::string(std::array{"Compact", "Medium", "Expanded"}[std::size_t(measured->height)]) + " })"
                 : "None";
    // Picks a width whose class differs from the reported one, so the step has to fail whatever
    // the window measures. The boundary is 840: if Medium is reported, 840 wants Expanded;
    // otherwise, also with no class at all, 839.5 wants Medium.
    const bool medium = measured && measured->width == WidthClass::Medium;
    const Response answer = run(medium ? R"({"op":"resize","width":840,"height":600})"
                                       : R"({"op":"resize","width":839.5,"height":600})");
    expect_failure(answer,
                   std::string("resize to ") + (medium ? "840" : "839.5") + "x600 wants width " +
                       (medium ? "Expanded" : "Medium") + ", window reports " + report +
                       " (a width within a few points of a breakpoint can fall the other side of it once safe-area "
                       "insets come out — aim for mid-bucket)",
                   true);
}

// The main window is asked for the size named, and the step answers once the
// size class measured for it is the one that size implies.
TEST_F(WindowSteps, ResizeAsksTheMainWindowForTheSize) {
    std::vector<ev::ContentResized> sizes;
    with_tree([&](Tree& nodes) {
        // The handler does the measuring here: it records each resize and updates the size class
        // from it. The step succeeds only once the measured class matches the one the size
        // implies, so the update is essential.
        nodes.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event& event) {
            if (const auto* resized = event.get<ev::ContentResized>()) {
                sizes.push_back(*resized);
                ambient::update_size_class(root, ambient::size_class_for(root, resized->width, resized->height));
            }
        }));
    });
    EXPECT_TRUE(run(R"({"op":"resize","width":700,"height":600})").ok);
    EXPECT_EQ(ambient::current_size_class()->width, WidthClass::Medium);
    EXPECT_TRUE(run(R"({"op":"resize","width":1300,"height":800})").ok);
    EXPECT_EQ(ambient::current_size_class()->width, WidthClass::Large);
    // One event for each step, carrying exactly the size asked for.
    EXPECT_EQ(sizes, (std::vector<ev::ContentResized>{{700, 600}, {1300, 800}}));
}

TEST_F(WindowSteps, PauseAndExpectExitAnswerAtOnce) {
    EXPECT_TRUE(run(R"({"op":"pause","secs":5})").ok);
    EXPECT_TRUE(run(R"({"op":"expect_exit"})").ok);
}

// The named window, or without a name the one in front, closes; the main
// window stays, and a name no window carries closes nothing.
TEST(WindowClosing, CloseWindowClosesTheNamedOrElseTheCurrentWindow) {
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore& core) {
        const auto close = [](std::string_view json) {
            EXPECT_TRUE(run_step(*Step::from_value(Json::parse(json)), 1).ok) << json;
        };
        // The windows get an empty builder, since only their ids matter here.
        const auto open = [](std::string id) {
            AppConfig config;
            config.window_id = std::move(id);
            return windows::open_window(config, [](NodeId) {});
        };
        windows::register_main_window(core.window, create_owner());
        open("notes");
        open("kuv.preferences");
        // The window opened last is the key window; the close without a name further down relies
        // on this.
        ASSERT_EQ(windows::key_window(), windows::find("kuv.preferences"));

        // An unmatched name still gives a successful step, so only the count at the end shows that
        // nothing was closed.
        close(R"({"op":"close_window","window":"nowhere"})");
        // "notes" is not the key window, so this shows the name deciding rather than the focus.
        close(R"({"op":"close_window","window":"notes"})");
        EXPECT_EQ(windows::find("notes"), std::nullopt);
        EXPECT_TRUE(windows::find("kuv.preferences"));

        close(R"({"op":"close_window"})");
        EXPECT_EQ(windows::find("kuv.preferences"), std::nullopt);
        EXPECT_EQ(windows::main_window(), core.window);
        // Three close steps ran, but "nowhere" matched no window, which leaves two closings.
        EXPECT_EQ(std::ranges::count(core.record->operations, "close_dialog"), 2);
    });
}

}  // namespace
}  // namespace kuv::script::testing
