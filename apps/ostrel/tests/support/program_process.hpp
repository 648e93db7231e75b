// The planner program as a user starts it: the real executable with its own
// home, directories and session bus, its log read together with its output.
#pragma once

#include <kuv/platform-linux/testing/test_bus.hpp>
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

class Program {
public:
    explicit Program(const kuv::dbus::testing::TestBus& bus, std::vector<std::string> extra_env = {})
        : m_process(start(bus, home(), std::move(extra_env))) {}
    // With a home of the test's own, which a later start of the program finds again.
    Program(const kuv::dbus::testing::TestBus& bus, const std::filesystem::path& own_home,
            std::vector<std::string> extra_env)
        : m_process(start(bus, own_home, std::move(extra_env))) {}

    // The program's windows once at least one is viewable; empty when none
    // appeared in time.
    std::vector<X11Window> await_windows(const kuv::gtk::testing::X11Display& display) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<X11Window> own;
            for (auto& window : display.viewable_windows())
                if (window.pid == m_process.pid()) own.push_back(window);
            if (!own.empty()) return own;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // Activates the application's "quit" action over the session bus.
    void quit(const kuv::dbus::testing::TestBus& bus, const std::string& app_path = "/dev/tamberly/kuv/app",
              const std::string& app_id = "dev.tamberly.kuv.app") {
        const auto answer =
            ChildProcess::run({"gdbus", "call", "--session", "--dest", app_id, "--object-path", app_path, "--method",
                               "org.gtk.Actions.Activate", "quit", "[]", "{}"},
                              {.env = {bus.env_entry()}, .stdin_text = std::nullopt}, 30s);
        ASSERT_EQ(answer.status, 0) << answer.output;
    }

    // Everything the program wrote (standard output and error) until it
    // ended, and its exit status; none when it did not end in time.
    std::pair<std::optional<int>, std::string> finish() {
        std::string output = m_process.read_all(60s);
        return {m_process.wait(10s), std::move(output)};
    }

    pid_t pid() const { return m_process.pid(); }

private:
    static const std::filesystem::path& home() {
        static kuv::testing::TempDir directory;
        return directory.path();
    }

    static ChildProcess start(const kuv::dbus::testing::TestBus& bus, const std::filesystem::path& home,
                              std::vector<std::string> extra_env) {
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
             })
            values[entry.substr(0, entry.find('='))] = entry;
        for (const auto& entry : extra_env) values[entry.substr(0, entry.find('='))] = entry;
        std::vector<std::string> env;
        for (auto& [name, entry] : values) env.push_back(std::move(entry));
        // Standard error carries the log; it is read together with standard output.
        return ChildProcess::start({"/bin/sh", "-c", "exec \"$0\" 2>&1", OSTREL_PROGRAM},
                                   {.env = std::move(env), .stdin_text = std::nullopt});
    }

    ChildProcess m_process;
};

} // namespace ostrel::testing
