// The planner used with the keyboard alone: real key presses sent through
// the X server to the running program, and no pointer event at all. The
// automation port only reads what the keys did (which control holds the
// keyboard, what the editor shows); the database shows what was kept.
#include "support/driven_program.hpp"
#include "support/stored_documents.hpp"

#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kuv::script::Json;
using ostrel::testing::field_values;
using ostrel::testing::kStepSeconds;
using ostrel::testing::kWaitLimit;
using ostrel::testing::stored_documents;

constexpr const char* kToken = "keyboard-token";

// The most Tabs a walk presses to reach one control: more means the
// control is not in the tab chain.
constexpr int kTabLimit = 40;

class KeyboardWalk : public ostrel::testing::DrivenProgramTest {
protected:
    KeyboardWalk() : DrivenProgramTest(kToken) { start(); }

    void SetUp() override {
        ASSERT_TRUE(driver->connected());
        step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
        const auto windows = program->await_windows(display);
        ASSERT_EQ(windows.size(), 1u);
        main_window = windows.front().id;
        // As a window manager gives a new window the keyboard.
        input.focus(main_window);
        step({{"op", "wait_idle"}});
    }

    // The keys pressed together, then taken in by the program.
    void press(const std::vector<std::string>& keys) {
        input.press_keys(keys);
        step({{"op", "wait_idle"}});
    }
    // Lower-case letters, digits and spaces, one key each.
    void type(const std::string& text) {
        for (const char letter : text) input.press_keys({letter == ' ' ? std::string("space") : std::string(1, letter)});
        step({{"op", "wait_idle"}});
    }
    // Each title typed into the capture field, which holds the keyboard, and entered.
    void capture(std::initializer_list<const char*> titles) {
        for (const char* title : titles) {
            type(title);
            press({"Return"});
        }
    }
    // Whether the control holds the keyboard. The engine answers an
    // assertion that holds at once but retries one that fails for its whole
    // time-out (5 s, whatever the step asks), so the probe asserts what holds
    // while Tab has not come yet: each press that misses costs one round
    // trip, and only the press that arrives waits.
    bool focused(const std::string& id) {
        const Json answer = ask({{"op", "assert_focused"}, {"id", id}, {"focused", false}});
        return answer.value("error", std::string()) == "\"" + id + "\": expected focused=false, found focused=true";
    }
    enum class Direction : std::uint8_t { Forward, Backward };
    // Presses Tab (Shift+Tab backward) until the control holds the keyboard;
    // the presses it took, or none when it never came.
    std::optional<int> tab_to(const std::string& id, Direction direction = Direction::Forward) {
        for (int presses = 1; presses <= kTabLimit; ++presses) {
            press(direction == Direction::Backward ? std::vector<std::string>{"Shift_L", "Tab"} : std::vector<std::string>{"Tab"});
            if (focused(id)) return presses;
        }
        return std::nullopt;
    }
    // The window the last keys opened beside the main one, given the
    // keyboard (there is no window manager on the display to do it), then
    // closed with Escape.
    void close_second_window_with_escape(const char* what) {
        const auto shown = program->await_windows(display, 2);
        ASSERT_EQ(shown.size(), 2u) << what << " did not open";
        for (const auto& window : shown)
            if (window.id != main_window) input.focus(window.id);
        step({{"op", "wait_idle"}});
        press({"Escape"});
        ASSERT_EQ(program->await_windows(display, 1).size(), 1u) << what << " did not close";
    }
    // The local date a number of days from now, as the planner stores dates.
    static std::string day_text(int days_from_today) {
        const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days_from_today) * 24 * 60 * 60;
        std::tm local{};
        localtime_r(&then, &local);
        char text[16] = {};
        std::strftime(text, sizeof text, "%F", &local);
        return text;
    }
    static std::string today() { return day_text(0); }
    void expect_value(const std::string& id, const Json& value) {
        step({{"op", "assert_value"}, {"id", id}, {"value", value}, {"timeout_secs", kStepSeconds}});
    }
    // Whether a stored field came to hold these values.
    bool await_field(const std::string& field, std::vector<std::string> values) {
        std::ranges::sort(values);
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            stored = stored_documents(home.path());
            auto found = field_values(stored, field);
            std::ranges::sort(found);
            if (found == values) return true;
        }
        return false;
    }

    kuv::gtk::testing::X11Display display;
    kuv::gtk::testing::X11Input input;
    std::string stored;
    unsigned long main_window = 0;
};

TEST_F(KeyboardWalk, CaptureOpenEditCompleteSearchAndPreferencesWithKeysAlone) {
    // From the start, forward Tab reaches the capture field.
    ASSERT_TRUE(tab_to("quick_capture")) << "Tab never reached the capture field";
    capture({"call the bank", "buy milk", "pay rent"});
    ASSERT_TRUE(await_field("title", {"buy milk", "call the bank", "pay rent"})) << stored;

    // The capture field, its Add button and the sort picker, then the
    // list, where the keyboard lands on the selected row (the last
    // capture); Up opens each row above it in turn (the rows are in title
    // order).
    expect_value("item_title", "pay rent");
    for (int stop = 0; stop < 3; ++stop) press({"Tab"});
    press({"Up"});
    expect_value("item_title", "call the bank");
    press({"Up"});
    expect_value("item_title", "buy milk");
    // Space on the open row keeps it open.
    press({"space"});
    expect_value("item_title", "buy milk");

    // Every field of the editor, in the order Tab takes.
    ASSERT_TRUE(tab_to("item_title"));
    press({"Control_L", "a"});
    type("buy oat milk");
    press({"Tab"});
    type("two litres");
    press({"Tab"});  // Complete, left for the list below
    // Importance, My Day and a due date, each switched on with Space.
    for (int toggle = 0; toggle < 3; ++toggle) {
        press({"Tab"});
        press({"space"});
    }
    // The due date is today; the date button is the next stop.
    ASSERT_TRUE(await_field("due", {today()})) << stored;
    step({{"op", "wait_for"}, {"id", "item_due"}, {"timeout_secs", kStepSeconds}});
    press({"Tab"});
    press({"Tab"});  // the list picker: the inbox is the only list
    press({"Tab"});
    press({"space"});
    press({"Down"});
    press({"Return"});
    ASSERT_TRUE(tab_to("step_input")) << "the colour's popup kept the keyboard";
    type("find the card");
    press({"Return"});
    ASSERT_TRUE(tab_to("tag_input"));
    type("errands");
    press({"Return"});
    ASSERT_TRUE(await_field("title", {"buy oat milk", "call the bank", "pay rent", "find the card"})) << stored;
    EXPECT_TRUE(await_field("body", {"two litres"})) << stored;
    EXPECT_TRUE(await_field("star", {"1"})) << stored;
    // The tag was typed last: once it is stored, so is everything before it.
    EXPECT_TRUE(await_field("tag:errands", {"1"})) << "the tag was not added:\n" << stored;
    EXPECT_EQ(field_values(stored, "day").size(), 1u) << "the task was not put in My Day:\n" << stored;
    EXPECT_EQ(field_values(stored, "color").size(), 1u) << "the colour was not chosen:\n" << stored;

    // Back to the list the same way, and the open task completed there.
    ASSERT_TRUE(tab_to("item_title", Direction::Backward)) << "Shift+Tab never came back to the title";
    press({"Shift_L", "Tab"});
    press({"Control_L", "Return"});
    EXPECT_TRUE(await_field("done", {"1"})) << stored;
    // The row completed is the open one, where the keyboard came back to.
    for (std::string_view line : std::views::split(std::string_view(stored), '\n') | std::views::transform([](auto part) {
                                     return std::string_view(part.begin(), part.end());
                                 })) {
        if (line.find("\"done\"") != std::string_view::npos) {
            EXPECT_NE(line.find("buy oat milk"), std::string_view::npos) << line;
        }
    }

    // The sidebar lies before the capture field; Down there opens My Day.
    ASSERT_TRUE(tab_to("quick_capture", Direction::Backward));
    press({"Shift_L", "Tab"});
    press({"Down"});
    step({{"op", "assert_value"}, {"id", "list_title"}, {"value", "My Day"}, {"timeout_secs", kStepSeconds}});

    // Further down, All open items; a search from anywhere (Primary+F).
    for (int row = 0; row < 3; ++row) press({"Down"});
    step({{"op", "assert_value"}, {"id", "list_title"}, {"value", "All open items"}, {"timeout_secs", kStepSeconds}});
    press({"Control_L", "f"});
    type("bank");
    // The list then holds the one match: Space on its first row opens it.
    ASSERT_TRUE(tab_to("quick_capture"));
    for (int stop = 0; stop < 3; ++stop) press({"Tab"});
    press({"space"});
    expect_value("item_title", "call the bank");

    // Preferences open with Primary+comma and close with Escape.
    press({"Control_L", "comma"});
    ASSERT_NO_FATAL_FAILURE(close_second_window_with_escape("Preferences"));
}

// F10 opens the menu bar's first menu and Escape closes it; About chosen
// from the Help menu closes with Escape. Either way the keyboard is back in
// the field that had it, the caret where it was, and the next letters go
// there.
TEST_F(KeyboardWalk, AfterTheMenusTheKeyboardIsBackInItsField) {
    struct Case {
        const char* name;
        const char* field;
        std::vector<std::vector<std::string>> menu_keys;
        bool opens_about;
        const char* typed;
        const char* field_holds;
    };
    const std::vector<Case> cases = {
        {"F10 and Escape in a task's title", "item_title", {{"F10"}, {"Escape"}}, false, " now", "buy milk now"},
        // The Help menu is the last: Left from the first menu goes round to it.
        {"About from the Help menu, from the capture field", "quick_capture", {{"F10"}, {"Left"}, {"Return"}}, true,
         "call the bank", "call the bank"},
    };
    ASSERT_TRUE(tab_to("quick_capture")) << "Tab never reached the capture field";
    capture({"buy milk"});
    expect_value("item_title", "buy milk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tab_to(c.field)) << "Tab never reached " << c.field;
        // Tab selects a field's text: the caret goes after it.
        press({"End"});
        for (const auto& keys : c.menu_keys) press(keys);
        if (c.opens_about) {
            ASSERT_NO_FATAL_FAILURE(close_second_window_with_escape("About"));
            // As a window manager gives the keyboard back to the window left.
            input.focus(main_window);
            step({{"op", "wait_idle"}});
        }
        // The keyboard comes back once the closed menu's work is done; the
        // letters typed elsewhere would tell nothing more.
        if (step({{"op", "assert_focused"}, {"id", c.field}, {"focused", true}})["ok"] != true) continue;
        type(c.typed);
        expect_value(c.field, c.field_holds);
    }
}

// Down in the search field goes on to the rows it found, and stays in the
// field while it found none; never to a control that happens to lie below.
TEST_F(KeyboardWalk, DownInTheSearchFieldGoesOnToTheRowsItFound) {
    ASSERT_TRUE(tab_to("quick_capture")) << "Tab never reached the capture field";
    // The last capture is selected, and the search hides it.
    capture({"call the bank", "bank the cheque", "buy milk"});
    ASSERT_TRUE(await_field("title", {"bank the cheque", "buy milk", "call the bank"})) << stored;
    press({"Control_L", "f"});
    type("bankzz");
    press({"Down"});
    // Still in the field: the typing goes on there and the rows come back.
    press({"BackSpace"});
    press({"BackSpace"});
    press({"Down"});
    // On the first row (the rows are in title order): Enter opens it.
    press({"Return"});
    expect_value("item_title", "bank the cheque");
}

} // namespace
