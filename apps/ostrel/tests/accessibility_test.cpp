// The planner as a screen reader meets it: the real program on the virtual
// display, with an accessibility bus of its own, its accessible tree walked
// by an AT-SPI client (support/accessible_tree.py) on each screen of the
// main window, in Preferences and in About. A control without a name, a
// name that is only a toolkit class, a readable password, a row that does
// not say its item, an empty list whose message is a row rather than status
// text, or a program that does not call itself Ostrel fails the test.
#include "support/driven_program.hpp"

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
    PlannerAccessibility() : DrivenProgramTest(kToken) { start({"GTK_A11Y=atspi", accessibility.env_entry()}); }

    void enter(const std::string& id, const std::string& text) {
        step({{"op", "input"}, {"id", id}, {"text", text}});
        step({{"op", "submit"}, {"id", id}});
    }

    AccessibilityBus accessibility{bus};

    // The walker's findings on one window, empty when there are none.
    // `absent`: names no element may carry, those of parts the window hides.
    std::string findings(const std::string& window, const std::vector<std::string>& rows,
                         const std::vector<std::string>& messages, const std::vector<std::string>& absent = {}) {
        step({{"op", "wait_idle"}});
        std::vector<std::string> command{"/usr/bin/python3", OSTREL_ACCESSIBLE_TREE, "--pid", std::to_string(program->pid()),
                                         "--window", window, "--app-name", "Ostrel", "--secret", kPassword,
                                         "--timeout", std::to_string(kWaitLimit.count())};
        for (const auto& row : rows) command.insert(command.end(), {"--row", row});
        for (const auto& message : messages) command.insert(command.end(), {"--message", message});
        for (const auto& name : absent) command.insert(command.end(), {"--absent", name});
        const auto walked = ChildProcess::run(command, {.env = {bus.env_entry(), accessibility.env_entry()}, .stdin_text = std::nullopt},
                                              kWaitLimit + 30s);
        return walked.status == 0 ? std::string() : walked.output;
    }
};

TEST_F(PlannerAccessibility, EveryScreenNamesItsControlsAndKeepsThePasswordUnread) {
    ASSERT_FALSE(accessibility.address().empty()) << "the accessibility bus did not start";
    ASSERT_TRUE(driver->connected());
    step({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", kStepSeconds}});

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
    };
    const std::vector<Screen> screens{
        {"main window", Json{{"op", "wait_idle"}}, "step_input", "Ostrel", {"Buy milk", "Call the bank", "Inbox"}, {},
         {"Due date"}},
        {"a search that finds nothing", Json{{"op", "toolbar"}, {"item", "kuv::search"}, {"text", "no such item"}}, "",
         "Ostrel", {}, {"No matching items"}},
        {"Manage lists and groups", Json{{"op", "navigate"}, {"route", "organize"}}, "list_name", "Ostrel", {"Errands"}, {}},
        {"Sync servers", Json{{"op", "navigate"}, {"route", "servers"}}, "server_password", "Ostrel", {},
         {"No server is connected. Your planner is kept on this device only."}},
        {"Preferences", Json{{"op", "navigate"}, {"route", "settings"}}, "language_picker", "Preferences", {}, {}},
        {"About", Json{{"op", "navigate"}, {"route", "about"}}, "", "About", {}, {}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        step(screen.open);
        if (!screen.ready_id.empty())
            step({{"op", "wait_for"}, {"id", screen.ready_id}, {"timeout_secs", kStepSeconds}});
        if (screen.ready_id == "server_password") step({{"op", "input"}, {"id", "server_password"}, {"text", kPassword}});
        EXPECT_EQ(findings(screen.window, screen.rows, screen.messages, screen.absent), "");
    }
}

} // namespace
