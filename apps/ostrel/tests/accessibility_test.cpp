// The planner as a screen reader meets it: the real program on the virtual
// display, with an accessibility bus of its own, its accessible tree walked
// by an AT-SPI client (support/accessible_tree.py) on each screen of the
// main window, with the due date's calendar and a drop-down's list open, in
// Preferences and in About, and with a conflict's versions offered. A
// control without a name, a name that is only a toolkit or framework class
// (a control's, a list's, a pane's, the menu bar's, an image's, a text
// view's, a status text's), a button or drop-down whose name does not say
// what it shows (its label, its chosen option), two controls of a screen
// with one name and description, isolation marks in a name, description or
// text, a readable password, a row that does not say its item, an empty
// list whose message is a row rather than status text, a calendar that does
// not say its chosen day and the day under the keyboard, nor announces the
// day the arrow keys move to, a password field that is not in the tree as
// one, is not announced as one when it takes the focus, or gives away what
// is typed into it, or a program that does not call itself Ostrel fails the
// test.
#include "support/driven_program.hpp"
#include "support/planner.hpp"

#include <ostrel/model/document.hpp>
#include <ostrel/store/store.hpp>

#include <array>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kuv::script::Json;
using kuv::testing::ChildProcess;
using ostrel::testing::kStepSeconds;
using ostrel::testing::kWaitLimit;

constexpr const char* kToken = "a11y-token";
constexpr const char* kPassword = "app-password-9f3k";

// The accessibility bus: its launcher answers on the test's session bus and
// starts the bus; the registry is started on it before the program, which
// announces itself to the registry once, when it starts.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const kuv::dbus::testing::TestBus& bus)
        : m_launcher(ChildProcess::start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                                         {.env = {bus.env_entry(), "XDG_RUNTIME_DIR=" + bus.directory().string(),
                                                  // No display: the launcher would publish the bus on it for everyone.
                                                  "DISPLAY=", "WAYLAND_DISPLAY="},
                                          .stdin_text = std::nullopt})),
          m_address(await_address(bus)),
          m_registry(ChildProcess::start({"/usr/libexec/at-spi2-registryd"},
                                         {.env = {bus.env_entry(), env_entry()}, .stdin_text = std::nullopt})) {}

    std::string env_entry() const { return "AT_SPI_BUS_ADDRESS=" + m_address; }
    const std::string& address() const { return m_address; }

private:
    static std::string await_address(const kuv::dbus::testing::TestBus& bus) {
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            const auto answer = ChildProcess::run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                                   "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"},
                                                  {.env = {bus.env_entry()}, .stdin_text = std::nullopt}, kWaitLimit);
            // ('unix:path=...',)
            const auto start = answer.output.find('\'');
            const auto end = answer.output.rfind('\'');
            if (answer.status == 0 && start != std::string::npos && end > start + 1)
                return answer.output.substr(start + 1, end - start - 1);
        }
        return {};
    }

    ChildProcess m_launcher;
    std::string m_address;
    ChildProcess m_registry;
};

class PlannerAccessibility : public ostrel::testing::DrivenProgramTest {
protected:
    PlannerAccessibility() : DrivenProgramTest(kToken) {}

    // Starts the planner, reporting to the accessibility bus.
    void launch() {
        ASSERT_FALSE(accessibility.address().empty()) << "the accessibility bus did not start";
        start({"GTK_A11Y=atspi", accessibility.env_entry()});
        ASSERT_TRUE(driver->connected());
        step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    }

    void enter(const std::string& id, const std::string& text) {
        step({{"op", "input"}, {"id", id}, {"text", text}});
        step({{"op", "submit"}, {"id", id}});
    }

    AccessibilityBus accessibility{bus};

    // What the walker opens before it walks, and what it then asks of it.
    struct Opening {
        std::string control;  // the beginning of its name
        std::vector<std::string> selected{};
        std::vector<std::string> focused{};
        // A key pressed in what opened, and what that move must announce.
        std::string press{};
        std::vector<std::string> announced{};
    };

    // The walker's findings on one window, empty when there are none.
    // `absent`: names no element may carry, those of parts the window hides.
    std::string findings(const std::string& window, const std::vector<std::string>& rows,
                         const std::vector<std::string>& messages, const std::vector<std::string>& absent = {},
                         const std::optional<Opening>& opening = std::nullopt, const std::string& secure_field = {}) {
        step({{"op", "wait_idle"}});
        std::vector<std::string> command{"/usr/bin/python3", OSTREL_ACCESSIBLE_TREE, "--pid", std::to_string(program->pid()),
                                         "--window", window, "--app-name", "Ostrel", "--secret", kPassword,
                                         "--timeout", std::to_string(kWaitLimit.count())};
        // The planner's own window; the framework's settings and About windows keep
        // pages built but not shown, whose controls repeat those shown.
        if (window == "Ostrel") command.emplace_back("--distinct");
        for (const auto& row : rows) command.insert(command.end(), {"--row", row});
        for (const auto& message : messages) command.insert(command.end(), {"--message", message});
        for (const auto& name : absent) command.insert(command.end(), {"--absent", name});
        if (!secure_field.empty()) command.insert(command.end(), {"--secure-field", secure_field});
        if (opening) {
            command.insert(command.end(), {"--open", opening->control});
            for (const auto& name : opening->selected) command.insert(command.end(), {"--selected", name});
            for (const auto& text : opening->focused) command.insert(command.end(), {"--focused", text});
            if (!opening->press.empty()) command.insert(command.end(), {"--press", opening->press});
            for (const auto& text : opening->announced) command.insert(command.end(), {"--announced", text});
        }
        const auto walked = ChildProcess::run(command, {.env = {bus.env_entry(), accessibility.env_entry()}, .stdin_text = std::nullopt},
                                              kWaitLimit + 30s);
        return walked.status == 0 ? std::string() : walked.output;
    }
};

TEST_F(PlannerAccessibility, EveryScreenNamesItsControlsAndKeepsThePasswordUnread) {
    ASSERT_NO_FATAL_FAILURE(launch());

    // Nothing open: the details pane says so, and its editor, built but not
    // shown, is not read out.
    EXPECT_EQ(findings("Ostrel", {}, {}, {"Mark as important", "Add step"}), "") << "nothing open";

    // A list and a group, two tasks, and the first open with two steps and two tags.
    step({{"op", "navigate"}, {"route", "organize"}});
    step({{"op", "wait_for"}, {"id", "list_name"}, {"timeout_secs", kStepSeconds}});
    enter("list_name", "Errands");
    enter("group_name", "Home");
    step({{"op", "navigate"}, {"route", "inbox"}});
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});
    for (const char* title : {"Buy milk", "Call the bank"}) enter("quick_capture", title);
    step({{"op", "wait_idle"}});
    step({{"op", "select"}, {"id", "item_list"}, {"index", 0}});
    step({{"op", "wait_for"}, {"id", "step_input"}, {"timeout_secs", kStepSeconds}});
    for (const char* title : {"Find the card", "Dial"}) enter("step_input", title);
    for (const char* tag : {"errands", "phone"}) enter("tag_input", tag);
    step({{"op", "toggle"}, {"id", "item_star"}, {"on", true}});

    struct Screen {
        std::string name;
        Json open;
        std::string ready_id;
        std::string window;
        std::vector<std::string> rows;
        // What an empty list on the screen says.
        std::vector<std::string> messages;
        // Parts built but hidden on the screen.
        std::vector<std::string> absent{};
        std::optional<Opening> opening{};
        // A password field, typed into while its announcements are heard.
        std::string secure_field{};
    };
    // The schedule switch sets today as the due date: the calendar shows
    // today's day chosen, and opens with the keyboard on it.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const std::string day = std::to_string(today.tm_mday);
    const std::string year = std::to_string(today.tm_year + 1900);
    // The Right key moves the calendar's keyboard to tomorrow.
    std::tm tomorrow = today;
    ++tomorrow.tm_mday;
    std::mktime(&tomorrow);
    std::array<char, 64> tomorrow_month{};
    std::strftime(tomorrow_month.data(), tomorrow_month.size(), "%B", &tomorrow);
    const std::vector<Screen> screens{
        {"main window", Json{{"op", "wait_idle"}}, "step_input", "Ostrel", {"Buy milk", "Call the bank", "Inbox"}, {},
         {"Due date"}},
        {"the due date's calendar", Json{{"op", "toggle"}, {"id", "schedule"}, {"on", true}}, "item_due", "Ostrel",
         {"Buy milk", "Call the bank"}, {}, {}, Opening{"Due date", {day}, {day, year}, "Right",
                                                        {std::to_string(tomorrow.tm_mday), tomorrow_month.data()}}},
        {"the sort order's list", Json{{"op", "wait_idle"}}, "sort", "Ostrel", {"Buy milk", "Call the bank"}, {}, {},
         Opening{"Sort by", {"Importance"}}},
        {"a search that finds nothing", Json{{"op", "toolbar"}, {"item", "kuv::search"}, {"text", "no such item"}}, "",
         "Ostrel", {}, {"No matching items"}},
        {"Manage lists and groups", Json{{"op", "navigate"}, {"route", "organize"}}, "list_name", "Ostrel", {"Errands"}, {}},
        {"Sync servers", Json{{"op", "navigate"}, {"route", "servers"}}, "server_password", "Ostrel", {},
         {"No server is connected. Your planner is kept on this device only."}, {}, std::nullopt, "App password"},
        {"Preferences", Json{{"op", "navigate"}, {"route", "settings"}}, "language_picker", "Preferences", {}, {}},
        {"About", Json{{"op", "navigate"}, {"route", "about"}}, "", "About", {}, {}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        step(screen.open);
        if (!screen.ready_id.empty())
            step({{"op", "wait_for"}, {"id", screen.ready_id}, {"timeout_secs", kStepSeconds}});
        if (screen.ready_id == "server_password") {
            step({{"op", "input"}, {"id", "server_password"}, {"text", kPassword}});
            step({{"op", "focus"}, {"id", "server_password"}});
        }
        EXPECT_EQ(findings(screen.window, screen.rows, screen.messages, screen.absent, screen.opening, screen.secure_field),
                  "");
    }
}

// Two versions of a title, left by devices that changed it at once: each
// button that keeps one is told apart by the version it keeps.
TEST_F(PlannerAccessibility, EachVersionOfAConflictIsKeptByAButtonThatSaysWhichOne) {
    {
        ostrel::testing::Planner device;
        const ostrel::Document task = device.create("Plan the trip");
        device.close();
        ostrel::testing::Planner other(device.database());
        const ostrel::Document theirs = other.edit(task.id, "title", "Book the trip");
        device.open();
        const ostrel::Document mine = device.edit(task.id, "title", "Plan the holiday");
        const auto both = ostrel::Document::merge(mine, theirs);
        ASSERT_TRUE(both);
        {
            auto connection = device.store().container->driver();
            ASSERT_TRUE(ostrel::save_document(**connection, *both));
        }
        device.close();
        const auto data = home.path() / "data" / "dev.tamberly.kuv.app";
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(device.database(), data / ostrel::planner_file_name);
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    step({{"op", "select"}, {"id", "item_list"}, {"index", 0}});
    step({{"op", "wait_for"}, {"id", "step_input"}, {"timeout_secs", kStepSeconds}});
    EXPECT_EQ(findings("Ostrel", {}, {}), "");
}

} // namespace
