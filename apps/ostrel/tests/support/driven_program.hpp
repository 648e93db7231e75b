// A test of the running planner through its automation port: the program
// with a home and session bus of its own, and a driver that asks it steps.
#pragma once

#include "program_process.hpp"

#include <kuv/script/testing/driver.hpp>
#include <kuv/testing/loopback_port.hpp>

#include <optional>
#include <string>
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
    // A step that must succeed.
    kuv::script::Json step(const kuv::script::Json& request) {
        const kuv::script::Json answer = ask(request);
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
    std::string m_token;
    bool m_quit = false;
};

} // namespace ostrel::testing
