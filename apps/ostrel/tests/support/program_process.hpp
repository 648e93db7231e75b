// The planner program as a user starts it: the real executable with its own
// home, directories and session bus, its log read together with its output.
#pragma once

#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/script/testing/driver.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/testing/x11_display.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel::testing {

using namespace std::chrono_literals;
using kuv::gtk::testing::X11Window;
using kuv::testing::ChildProcess;

// How long a test waits for any one thing it needs from the program: a
// machine under heavy load starts, draws and answers late, and a condition
// met early ends the wait at once.
inline constexpr std::chrono::seconds kWaitLimit{120};
// The same for the waits the automation engine does itself ("timeout_secs").
inline constexpr double kStepSeconds = 120;

// A driver of the program's automation port that waits as long as the
// program may take to listen and to answer. The engine answers a step only
// after the step's own wait, and a run of conformance tests only after all
// of them: the answer limit only keeps a program that never answers from
// hanging the test.
inline kuv::script::testing::ScriptDriver connect_driver(int port) {
    return kuv::script::testing::ScriptDriver(port, kWaitLimit, 10min);
}

class Program {
public:
    explicit Program(const kuv::dbus::testing::TestBus& bus, std::vector<std::string> extra_env = {})
        : m_process(start(bus, home(), std::move(extra_env))) {}
    // With a home of the test's own, which a later start of the program finds
    // again, and the command-line arguments after the program's name.
    Program(const kuv::dbus::testing::TestBus& bus, const std::filesystem::path& own_home,
            std::vector<std::string> extra_env, std::vector<std::string> arguments = {})
        : m_process(start(bus, own_home, std::move(extra_env), std::move(arguments))) {}

    // The program's windows once it shows this many; none when it never
    // did in time.
    std::vector<X11Window> await_windows(const kuv::gtk::testing::X11Display& display, std::size_t count = 1) {
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            std::vector<X11Window> own;
            for (auto& window : display.viewable_windows())
                if (window.pid == m_process.pid()) own.push_back(window);
            if (own.size() == count) return own;
        }
        return {};
    }

    // Activates the application's "quit" action over the session bus.
    void quit(const kuv::dbus::testing::TestBus& bus, const std::string& app_path = "/dev/tamberly/kuv/app",
              const std::string& app_id = "dev.tamberly.kuv.app") {
        call_application(bus, app_path, app_id, {"org.gtk.Actions.Activate", "quit", "[]", "{}"});
    }

    // Returns once the application's main loop has handled every call sent
    // to it on the bus before: its answer to a call of its own comes after them.
    void settle(const kuv::dbus::testing::TestBus& bus) {
        call_application(bus, "/dev/tamberly/kuv/app", "dev.tamberly.kuv.app", {"org.gtk.Actions.List"});
    }

    // Everything the program wrote (standard output and error) until it
    // ended, and its exit status; none when it did not end in time.
    std::pair<std::optional<int>, std::string> finish() {
        std::string output = m_process.read_all(kWaitLimit);
        return {m_process.wait(kWaitLimit), std::move(output)};
    }

    pid_t pid() const { return m_process.pid(); }

private:
    static void call_application(const kuv::dbus::testing::TestBus& bus, const std::string& app_path,
                                 const std::string& app_id, const std::vector<std::string>& method_and_arguments) {
        std::vector<std::string> command = {"gdbus",         "call", "--session", "--dest", app_id,
                                            "--object-path", app_path, "--method"};
        command.insert(command.end(), method_and_arguments.begin(), method_and_arguments.end());
        const auto answer = ChildProcess::run(command, {.env = {bus.env_entry()}, .stdin_text = std::nullopt}, kWaitLimit);
        ASSERT_EQ(answer.status, 0) << answer.output;
    }

    static const std::filesystem::path& home() {
        static kuv::testing::TempDir directory;
        return directory.path();
    }

    static ChildProcess start(const kuv::dbus::testing::TestBus& bus, const std::filesystem::path& home,
                              std::vector<std::string> extra_env, std::vector<std::string> arguments = {}) {
        std::map<std::string, std::string> values;
        for (const std::string& entry : std::vector<std::string>{
                 bus.env_entry(),
                 "HOME=" + home.string(),
                 "XDG_DATA_HOME=" + (home / "data").string(),
                 "XDG_CONFIG_HOME=" + (home / "config").string(),
                 "XDG_CACHE_HOME=" + (home / "cache").string(),
                 "XDG_RUNTIME_DIR=" + bus.directory().string(),
                 "KUV_LOG=info",
                 // The accessibility bus is not part of the private session bus.
                 "GTK_A11Y=none",
                 // Empty counts as unset for the program's own variables.
                 "KUV_APP_ID=",
                 "KUV_WINDOW=",
                 "KUV_OPEN_URL=",
                 "KUV_AUTODRIVE=",
                 "KUV_DATA_DIR=",
                 // The automation engine's wait for the main thread.
                 "KUV_SCRIPT_MAIN_TIMEOUT_SECS=" + std::to_string(static_cast<int>(kStepSeconds)),
             })
            values[entry.substr(0, entry.find('='))] = entry;
        for (const auto& entry : extra_env) values[entry.substr(0, entry.find('='))] = entry;
        std::vector<std::string> env;
        for (auto& [name, entry] : values) env.push_back(std::move(entry));
        // Standard error carries the log; it is read together with standard output.
        std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", OSTREL_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return ChildProcess::start(command, {.env = std::move(env), .stdin_text = std::nullopt});
    }

    ChildProcess m_process;
};

} // namespace ostrel::testing
