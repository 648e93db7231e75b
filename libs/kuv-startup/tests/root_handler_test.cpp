// Besides the content's size, the main window's root takes undo and redo,
// the edit commands and routes; any other event leaves it alone.
#include "../src/root_handler.hpp"

#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/pump.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/window/edit_commands.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// Records what the commands and the one navigation host are asked.
void record_commands(std::vector<std::string>& seen) {
    // Both observers hold `seen` by reference, so the vector must outlive every command sent while
    // they are set. Commands are logged by enum number, for example "history 1", so the cases can
    // compare plain strings.
    set_history_observer(std::make_shared<const std::function<void(HistoryCommand)>>([&seen](HistoryCommand command) {
        seen.push_back("history " + std::to_string(static_cast<int>(command)));
    }));
    set_edit_observer(std::make_shared<const std::function<void(EditCommand)>>([&seen](EditCommand command) {
        seen.push_back("edit " + std::to_string(static_cast<int>(command)));
    }));
    NavHost host;
    // Accepts every segment and logs it. push and back refuse without logging, so a handler that
    // used one of them for a route would leave `seen` without the expected entry.
    host.navigate = [&seen](const std::string& segment) {
        seen.push_back("navigate " + segment);
        return true;
    };
    host.push = [](const std::string&) { return false; };
    host.back = [] { return false; };
    host.current_segment = [] { return std::string(); };
    host.path = [] { return std::vector<std::string>{}; };
    host.priority = [] { return std::uint64_t{0}; };
    host.is_enabled = [] { return true; };
    nav::register_host(std::move(host));
}

TEST(RootHandler, RunsHistoryAndEditCommandsAndNavigates) {
    struct Case {
        const char* name;
        Event event;
        std::vector<std::string> expected;
    };
    // The numbers 0, 2 and 3 reach the edit observer, while 4, 1.5 and -1 must leave no entry,
    // neither rounded nor clamped to a command. The text edit carries the same word as the route,
    // so the event's type has to decide, not its text.
    const std::vector<Case> cases = {
        {"switch off", ev::SwitchChanged{false}, {"history 0"}},
        {"switch on", ev::SwitchChanged{true}, {"history 1"}},
        {"cut", ev::ValueChanged{0}, {"edit 0"}},
        {"paste", ev::ValueChanged{2}, {"edit 2"}},
        {"select all", ev::ValueChanged{3}, {"edit 3"}},
        {"a number past the commands", ev::ValueChanged{4}, {}},
        {"a fraction", ev::ValueChanged{1.5}, {}},
        {"a negative number", ev::ValueChanged{-1}, {}},
        {"a route", ev::Navigate{"today"}, {"navigate today"}},
        {"the window's activation", ev::WindowActiveChanged{true}, {}},
        {"a text edit", ev::TextChanged{"today"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        with_fresh_core([&](FreshCore& core) {
            std::vector<std::string> seen;
            record_commands(seen);
            startup::attach_root_handler(core.window);
            // The handler must be attached before this. The expectation follows without a drain,
            // so the command has to run before post_event returns.
            post_event(core.window, c.event);
            EXPECT_EQ(seen, c.expected);
        });
    }
}

} // namespace
} // namespace kuv
