// A test of the running planner through its automation port: the program
// with a home and session bus of its own, and a driver that asks it steps.
#pragma once

#include "program_process.hpp"

#include <kuv/script/testing/driver.hpp>
#include <kuv/testing/loopback_port.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::testing {

class DrivenProgramTest : public ::testing::Test {
protected:
    explicit DrivenProgramTest(std::string token) : m_token(std::move(token)) {}

    // Starts the program with these variables besides the automation port's.
    void start(std::vector<std::string> extra_env = {}) {
        extra_env.push_back("KUVSCRIPT_PORT=" + std::to_string(port));
        extra_env.push_back("KUVSCRIPT_TOKEN=" + m_token);
        program.emplace(bus, home.path(), std::move(extra_env));
        driver.emplace(connect_driver(port));
    }

    void TearDown() override {
        if (program && !m_quit) quit();
    }

    // Quits the program, which must end well; what it wrote until then.
    std::string quit() {
        m_quit = true;
        program->quit(bus);
        auto [status, output] = program->finish();
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    // The answer of one step; the engine itself waits while the step can
    // still succeed.
    kuv::script::Json ask(const kuv::script::Json& step) { return driver->ask(step, m_token); }
    // A step that must succeed. An answer the protocol calls retryable
    // (the engine's own wait ran out while a busy machine kept the program
    // from getting there) is asked again until the test's wait limit.
    kuv::script::Json step(const kuv::script::Json& request) {
        kuv::script::Json answer = ask(request);
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
             retryable_failure(answer) && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            answer = ask(request);
        EXPECT_EQ(answer["ok"], true) << request.dump() << " answered " << answer.dump();
        return answer;
    }

    kuv::dbus::testing::TestBus bus;
    kuv::testing::TempDir home;
    kuv::testing::ReservedLoopbackPort reserved;
    int port = reserved.port();
    std::optional<Program> program;
    std::optional<kuv::script::testing::ScriptDriver> driver;

private:
    static bool retryable_failure(const kuv::script::Json& answer) {
        return answer.is_object() && answer.value("ok", false) != true && answer.value("retryable", false) == true;
    }

    std::string m_token;
    bool m_quit = false;
};

} // namespace ostrel::testing
