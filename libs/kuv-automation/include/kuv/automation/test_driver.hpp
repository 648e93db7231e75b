// What a conformance test's body drives the interface with: one test step
// at a time, each awaited. The engine runs each step like a driver's
// request, repeating it while it can still succeed.
//
//   async::Flow<TestOutcome> body(std::shared_ptr<TestDriver> driver) {
//       auto tap = driver->run(test_step::Tap{"ok"});
//       if (auto done = co_await std::move(tap); !done) co_return done;
//       co_return {};
//   }
//
// Start a step before awaiting it, as above, or hand the steps to
// `run_in_order`: GCC 12 destroys a brace-initialised temporary inside a
// co_await expression twice.
//
// A body that throws ends its test as failed with "panicked: " and the
// failure's message.
#pragma once

#include <kuv/async/flow.hpp>
#include <kuv/automation/test_step.hpp>

#include <expected>
#include <string>

namespace kuv {

// Success, or the text saying what failed.
using TestOutcome = std::expected<void, std::string>;

class TestDriver {
public:
    virtual ~TestDriver() = default;
    virtual async::Awaitable<TestOutcome> run(TestStep step) = 0;
};

} // namespace kuv
