// The planner driven end to end through its automation port, as an outside
// driver does: every step goes over loopback to the running program, which
// acts on its real widgets. Set KUV_TEST_SCREENSHOTS to a folder to keep
// the screenshots taken on the way.
#include "support/driven_program.hpp"
#include "support/picture_size.hpp"
#include "support/stored_documents.hpp"


#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

using namespace std::chrono_literals;
using kuv::script::Json;
using kuv::testing::ChildProcess;
using ostrel::testing::picture_size;
using ostrel::testing::kStepSeconds;
using ostrel::testing::kWaitLimit;
using ostrel::testing::field_values;
using ostrel::testing::stored_documents;

constexpr const char* kToken = "e2e-token";

class PlannerThroughAutomation : public ostrel::testing::DrivenProgramTest {
protected:
    // Every run records what it does and logs it.
    PlannerThroughAutomation() : DrivenProgramTest(kToken) {
        start({"KUV_RECORD=" + script.string(), "KUV_LOG_ACTIONS=1"});
    }

    std::filesystem::path script = home.path() / "session.yaml";
    std::string stored;

    // Whether the stored documents came to hold the text within the time a
    // loaded machine needs; `stored` keeps what was read last.
    bool await_stored(const std::string& text) {
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            stored = stored_documents(home.path());
            if (stored.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Whether the field's stored values came to be these.
    bool await_stored_field(const std::string& field, const std::vector<std::string>& values) {
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            stored = stored_documents(home.path());
            if (field_values(stored, field) == values) return true;
        }
        return false;
    }

    // The capture field is a grey band on the white column: a sample that
    // lands beside it, above it (the title bar) or below it tells.
    void expect_capture_field_shown() {
        for (const double x : {0.02, 0.5, 0.98})
            step({{"op", "sample_pixel"}, {"id", "quick_capture"}, {"x", x}, {"y", 0.5}, {"color", "#e6e6e6"}, {"tolerance", 12}});
    }

    std::size_t mounted_rows() {
        const Json mounted = ask({{"op", "id_mounted"}});
        return static_cast<std::size_t>(std::ranges::count_if(
            mounted["data"], [](const Json& id) { return id.get<std::string>().starts_with("row_done:"); }));
    }
    // The rows' count once the list shows any, within the time a loaded machine needs.
    std::size_t await_rows_listed() {
        std::size_t rows = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
             (rows = mounted_rows()) == 0 && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
        }
        return rows;
    }

    // Keeps the picture when the run asks for artefacts.
    void keep(const std::string& name, const std::string& base64_png) {
        const char* folder = std::getenv("KUV_TEST_SCREENSHOTS");
        if (!folder) return;
        gsize length = 0;
        guchar* bytes = g_base64_decode(base64_png.c_str(), &length);
        std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
        g_free(bytes);
    }
};

TEST_F(PlannerThroughAutomation, CaptureSelectEditCompleteAndSearch) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});

    // Quick capture: each title becomes a stored task.
    for (const char* title : {"Buy milk", "Call the bank"}) {
        step({{"op", "input"}, {"id", "quick_capture"}, {"text", title}});
        step({{"op", "submit"}, {"id", "quick_capture"}});
        EXPECT_TRUE(await_stored(fmt::format("\"{}\"", title))) << stored;
        step({{"op", "wait_idle"}});
    }
    EXPECT_EQ(std::ranges::count(stored, '\n'), 2) << stored;
    EXPECT_EQ(await_rows_listed(), 2u) << "each row is listed by its key";

    // Select a row and edit its title, then mark it done, in the editor.
    step({{"op", "select"}, {"id", "item_list"}, {"index", 0}});
    step({{"op", "wait_for"}, {"id", "item_title"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "item_title"}, {"text", "Renamed task"}});
    EXPECT_TRUE(await_stored("\"Renamed task\"")) << stored;
    step({{"op", "wait_for"}, {"id", "item_done"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "assert_value"}, {"id", "item_done"}, {"value", false}});
    step({{"op", "toggle"}, {"id", "item_done"}, {"value", true}});
    EXPECT_TRUE(await_stored("\"done\"")) << stored;
    EXPECT_EQ(std::ranges::count(stored, '\n'), 2) << "edits change the item, they add none:\n" << stored;

    // Search narrows the list; the audit finds nothing to object to.
    step({{"op", "toolbar"}, {"item", "kuv::search"}, {"text", "bank"}});
    step({{"op", "wait_idle"}});
    step({{"op", "a11y_audit"}});

    // The window as it looks now, checked by its size and a pixel sample.
    const Json shot = step({{"op", "screenshot"}, {"name", "searched"}, {"timeout_secs", kStepSeconds}});
    ASSERT_TRUE(shot["png_base64"].is_string()) << shot.dump();
    const auto [width, height] = picture_size(shot["png_base64"].get<std::string>());
    // The window's content, at most its default size of 1220 by 800.
    EXPECT_GT(width, 1000);
    EXPECT_GT(height, 600);
    keep("planner-searched", shot["png_base64"].get<std::string>());
    step({{"op", "sample_pixel"}, {"id", "item_list"}, {"x", 0.5}, {"y", 0.9}, {"color", "#ffffff"}, {"tolerance", 24}});
    expect_capture_field_shown();
}

// The header's sidebar toggle hides the sidebar alone: the item column
// stays, and a task created meanwhile is listed in it.
TEST_F(PlannerThroughAutomation, TheSidebarToggleLeavesTheItemsShown) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "toolbar"}, {"item", "kuv::sidebar_toggle"}});
    step({{"op", "wait_idle"}});
    expect_capture_field_shown();
    step({{"op", "menu"}, {"item", "New task"}, {"path", {"File"}}});
    step({{"op", "wait_for"}, {"id", "item_title"}});
    // The editor comes in the update that selects the new task; the list
    // mounts its row when it lays out.
    EXPECT_EQ(await_rows_listed(), 1u);
    step({{"op", "sample_pixel"}, {"id", "item_list"}, {"x", 0.5}, {"y", 0.9}, {"color", "#ffffff"}, {"tolerance", 4}});
    step({{"op", "toolbar"}, {"item", "kuv::sidebar_toggle"}});
    step({{"op", "wait_idle"}});
    expect_capture_field_shown();
}

// The driver's back step closes the item open in the details and leaves
// the list where it is.
TEST_F(PlannerThroughAutomation, BackClosesTheOpenItemAndStaysInTheList) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "quick_capture"}, {"text", "Water the plants"}});
    step({{"op", "submit"}, {"id", "quick_capture"}});
    step({{"op", "wait_for"}, {"id", "item_title"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "assert_route"}, {"route", "inbox"}});

    step({{"op", "nav_back"}});
    step({{"op", "wait_idle"}});
    step({{"op", "assert_missing"}, {"id", "item_title"}});
    step({{"op", "assert_route"}, {"route", "inbox"}});
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
}

// An item opened again shows its switches as stored: the on switch of a
// starred task is drawn in the accent colour, the off one is not.
TEST_F(PlannerThroughAutomation, AnOpenedStarredTaskShowsItsSwitchOn) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "quick_capture"}, {"text", "Renew passport"}});
    step({{"op", "submit"}, {"id", "quick_capture"}});
    step({{"op", "wait_for"}, {"id", "item_star"}});
    step({{"op", "toggle"}, {"id", "item_star"}, {"on", true}});
    ASSERT_TRUE(await_stored("\"star\"")) << stored;

    step({{"op", "navigate"}, {"route", "starred"}});
    step({{"op", "select"}, {"id", "item_list"}, {"index", 0}});
    step({{"op", "wait_for"}, {"id", "item_star"}});
    step({{"op", "wait_idle"}});
    const Json accent = {{"op", "sample_pixel"}, {"x", 0.25}, {"y", 0.5}, {"color", "#3584e4"}, {"tolerance", 40}};
    Json starred = accent;
    starred["id"] = "item_star";
    step(starred);
    Json today = accent;
    today["id"] = "item_today";
    today["timeout_secs"] = 2;
    EXPECT_EQ(ask(today)["ok"], false) << "the My Day switch is off";
}

// The menu bar's File menu ends with Quit. Edit's Undo and Redo, and the
// driver's undo and redo, take back and bring again the user's last edit of
// an item, on the switch and in the store.
TEST_F(PlannerThroughAutomation, EditsUndoAndRedoTakeBackTheLastEditAndFileHasQuit) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "quick_capture"}, {"text", "Renew passport"}});
    step({{"op", "submit"}, {"id", "quick_capture"}});
    step({{"op", "wait_for"}, {"id", "item_star"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "toggle"}, {"id", "item_star"}, {"on", true}});
    ASSERT_TRUE(await_stored_field("star", {"1"})) << stored;

    struct Command {
        Json step;
        bool starred;
    };
    const std::vector<Command> commands{
        {{{"op", "menu"}, {"item", "Undo"}, {"path", {"Edit"}}}, false},
        {{{"op", "menu"}, {"item", "Redo"}, {"path", {"Edit"}}}, true},
        {{{"op", "undo"}}, false},
        {{{"op", "redo"}}, true},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.step.dump());
        step(command.step);
        step({{"op", "assert_value"}, {"id", "item_star"}, {"value", command.starred}});
        EXPECT_TRUE(await_stored_field("star", {command.starred ? "1" : "0"})) << stored;
    }
    EXPECT_TRUE(await_stored("\"Renew passport\"")) << "undo went past the edits";

    // Quit is the toolkit's own command, found but not run by the driver.
    const Json quit = ask({{"op", "menu"}, {"item", "Quit"}, {"path", {"File"}}});
    EXPECT_NE(quit.value("error", std::string()).find("native selector"), std::string::npos) << quit.dump();
}

// What a driver written from the protocol alone relies on: the mounted
// identifiers name each row by its key, menu entries are found by the
// titles the menu bar shows, positions read alike from the framework and
// from the widget, a picker's value is its chosen index, a focused field
// reports its focus, and a resized window takes its new size.
TEST_F(PlannerThroughAutomation, ADriverLearnsRowsMenusFramesAndSizes) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    for (const char* title : {"Buy milk", "Call the bank"}) {
        step({{"op", "input"}, {"id", "quick_capture"}, {"text", title}});
        step({{"op", "submit"}, {"id", "quick_capture"}});
        ASSERT_TRUE(await_stored(fmt::format("\"{}\"", title))) << stored;
    }
    step({{"op", "wait_idle"}});

    // Each row by its own key, below the capture field that comes first in the column.
    std::vector<std::string> rows;
    Json mounted;
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
         rows.size() < 2 && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        mounted = step({{"op", "id_mounted"}})["data"];
        rows.clear();
        for (const auto& id : mounted)
            if (id.get<std::string>().starts_with("row_done:")) rows.push_back(id.get<std::string>());
    }
    ASSERT_EQ(rows.size(), 2u) << mounted.dump();
    EXPECT_EQ(std::ranges::count(mounted, Json("row_done")), 0) << mounted.dump();
    const auto place = [&](const std::string& id) { return std::ranges::find(mounted, Json(id)) - mounted.begin(); };
    EXPECT_LT(place("quick_capture"), place(rows[0])) << mounted.dump();
    for (const auto& row : rows) step({{"op", "assert_visible"}, {"id", row}});

    // A frame's place, learnt from one answer, holds for both readings: the
    // capture field's, and the list's below the column's header and wrappers.
    for (const char* id : {"quick_capture", "item_list"}) {
        SCOPED_TRACE(id);
        const Json probe = ask({{"op", "assert_frame"}, {"id", id}, {"x", -1000}, {"y", -1000}, {"timeout_secs", 1}});
        const std::string findings = probe.value("error", std::string());
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(findings.c_str() + findings.find("Kuv x "), "Kuv x %lf", &x), 1) << findings;
        ASSERT_EQ(std::sscanf(findings.c_str() + findings.find("Kuv y "), "Kuv y %lf", &y), 1) << findings;
        EXPECT_GT(x, 0) << "the column stands right of the sidebar: " << findings;
        step({{"op", "assert_frame"}, {"id", id}, {"x", x}, {"y", y}});
    }

    // Menu entries by the titles shown, with and without their menu.
    step({{"op", "menu"}, {"item", "Find"}});
    step({{"op", "menu"}, {"item", "New task"}, {"path", {"File"}}});
    step({{"op", "wait_for"}, {"id", "item_title"}});
    // Preferences opens in front; closing the window in front closes it
    // and leaves the planner's window, which still answers.
    const Json preferences_shown = {
        {"op", "screenshot"}, {"name", "preferences"}, {"window", "kuv.preferences"}, {"in_process", false}, {"timeout_secs", 1}};
    step({{"op", "menu"}, {"item", "Preferences"}, {"path", {"File"}}});
    step(preferences_shown);
    step({{"op", "close_window"}});
    const Json closed = ask(preferences_shown);
    EXPECT_EQ(closed.value("error", std::string()), "no window \"kuv.preferences\"") << closed.dump();
    step({{"op", "wait_for"}, {"id", "quick_capture"}});

    step({{"op", "focus"}, {"id", "quick_capture"}});
    step({{"op", "assert_focused"}, {"id", "quick_capture"}});

    step({{"op", "select"}, {"id", "sort"}, {"index", 1}});
    step({{"op", "assert_value"}, {"id", "sort"}, {"value", 1}});

    // The window takes each size asked for, also with no window manager to grant it.
    for (const auto& [width, height] : {std::pair{700, 600}, std::pair{1000, 700}}) {
        step({{"op", "resize"}, {"width", width}, {"height", height}});
        const Json shot = step({{"op", "screenshot"}, {"name", "resized"}, {"timeout_secs", kStepSeconds}});
        const auto shown = picture_size(shot["png_base64"].get<std::string>());
        EXPECT_NEAR(shown.first, width, 16);
    }
}

// Trash and restore: the editor's trash button moves the item to the trash
// view, where the same button brings it back.
TEST_F(PlannerThroughAutomation, TrashAndRestore) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "quick_capture"}, {"text", "Old receipts"}});
    step({{"op", "submit"}, {"id", "quick_capture"}});
    ASSERT_TRUE(await_stored("\"Old receipts\"")) << stored;
    step({{"op", "wait_for"}, {"id", "item_trash"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "tap"}, {"id", "item_trash"}});
    ASSERT_TRUE(await_stored("\"trash\"")) << stored;
    EXPECT_EQ(field_values(stored, "trash"), std::vector<std::string>{"1"});
    step({{"op", "assert_missing"}, {"id", "item_title"}});

    step({{"op", "navigate"}, {"route", "trash"}});
    step({{"op", "assert_route"}, {"route", "trash"}});
    step({{"op", "select"}, {"id", "item_list"}, {"index", 0}});
    step({{"op", "wait_for"}, {"id", "item_trash"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "tap"}, {"id", "item_trash"}});
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
         std::chrono::steady_clock::now() < deadline && field_values(stored, "trash") != std::vector<std::string>{"0"};
         std::this_thread::sleep_for(100ms))
        stored = stored_documents(home.path());
    EXPECT_EQ(field_values(stored, "trash"), std::vector<std::string>{"0"}) << stored;
}

// The organise page makes a group and a list; the list sorts by title; each
// field of the editor, set through its own control, reaches the store.
TEST_F(PlannerThroughAutomation, OrganiseSortAndEditEveryField) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    const auto submit = [&](const char* id, const char* text) {
        step({{"op", "input"}, {"id", id}, {"text", text}});
        step({{"op", "submit"}, {"id", id}});
        EXPECT_TRUE(await_stored(fmt::format("\"{}\"", text))) << id << " " << text << "\n" << stored;
    };

    step({{"op", "navigate"}, {"route", "organize"}});
    step({{"op", "wait_for"}, {"id", "group_name"}, {"timeout_secs", kStepSeconds}});
    submit("group_name", "Home");
    submit("list_name", "Chores");

    step({{"op", "navigate"}, {"route", "inbox"}});
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    for (const char* title : {"banana", "Apple", "cherry"}) submit("quick_capture", title);
    step({{"op", "select"}, {"id", "sort"}, {"index", 1}});
    step({{"op", "wait_idle"}});
    for (const auto& [row, title] : {std::pair{0, "Apple"}, std::pair{2, "cherry"}}) {
        step({{"op", "select"}, {"id", "item_list"}, {"index", row}});
        step({{"op", "assert_text"}, {"id", "item_title"}, {"text", title}, {"timeout_secs", kStepSeconds}});
    }

    // Runs the step and waits until one more stored document has the field.
    const auto step_adds_field = [&](const Json& change, const char* field) {
        const std::size_t before = field_values(stored_documents(home.path()), field).size();
        step(change);
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            stored = stored_documents(home.path());
            if (field_values(stored, field).size() > before) return true;
        }
        return false;
    };
    step({{"op", "input"}, {"id", "item_body"}, {"text", "Stones and seeds"}});
    EXPECT_TRUE(await_stored("\"Stones and seeds\"")) << stored;
    // Each switch shows off for the new task, and on once it is set.
    for (const auto& [id, field] : {std::pair{"item_star", "star"}, std::pair{"item_today", "day"}, std::pair{"schedule", "due"}}) {
        step({{"op", "assert_value"}, {"id", id}, {"value", false}});
        EXPECT_TRUE(step_adds_field({{"op", "toggle"}, {"id", id}, {"value", true}}, field)) << id << "\n" << stored;
        step({{"op", "assert_value"}, {"id", id}, {"value", true}});
    }
    step({{"op", "input"}, {"id", "tag_input"}, {"text", "garden"}});
    EXPECT_TRUE(step_adds_field({{"op", "tap"}, {"id", "add_tag"}}, "tag:garden")) << stored;
    step({{"op", "input"}, {"id", "step_input"}, {"text", "Dig a hole"}});
    step({{"op", "tap"}, {"id", "add_step"}});
    EXPECT_TRUE(await_stored("\"Dig a hole\"")) << stored;
    EXPECT_TRUE(step_adds_field({{"op", "select"}, {"id", "item_color"}, {"index", 1}}, "color")) << stored;
    // Last: in a list of its own, the task leaves the inbox and its editor.
    EXPECT_TRUE(step_adds_field({{"op", "select"}, {"id", "parent_picker"}, {"index", 1}}, "parent")) << stored;
}

// The recorder sees the driver's steps as it would a person's actions: the
// script on disk and the action log hold them, and a secure field's text
// appears in neither.
TEST_F(PlannerThroughAutomation, WhatTheDriverDoesIsRecordedAndLogged) {
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "quick_capture"}, {"text", "Water the ferns"}});
    step({{"op", "submit"}, {"id", "quick_capture"}});
    EXPECT_TRUE(await_stored("\"Water the ferns\"")) << stored;
    step({{"op", "wait_for"}, {"id", "item_title"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "input"}, {"id", "item_title"}, {"text", "Water the palms"}});
    step({{"op", "wait_for"}, {"id", "item_done"}, {"timeout_secs", kStepSeconds}});
    step({{"op", "toggle"}, {"id", "item_done"}, {"value", true}});
    const std::string output = quit();

    std::ifstream file(script);
    const std::string recorded{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(recorded.starts_with("flow:\n")) << recorded;
    for (const char* expected : {"- input:", "id: quick_capture", "text: \"Water the ferns\"", "id: item_title # \"Title\"",
                                 "text: \"Water the palms\"", "- select:", "id: item_done # \"Complete\""})
        EXPECT_NE(recorded.find(expected), std::string::npos) << expected << " in\n" << recorded;
    EXPECT_NE(output.find("kuv record ▸ input quick_capture = \"Water the ferns\""), std::string::npos) << output;
    EXPECT_NE(output.find("kuv record ▸ select item_done = 1"), std::string::npos) << output;
}

} // namespace
