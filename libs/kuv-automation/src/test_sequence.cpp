#include <kuv/automation/test_sequence.hpp>

namespace kuv {

async::Flow<TestOutcome> run_in_order(std::shared_ptr<TestDriver> driver, std::vector<TestStep> steps) {
    for (TestStep& step : steps) {
        // Started before it is awaited (see TestDriver).
        auto running = driver->run(std::move(step));
        if (TestOutcome done = co_await std::move(running); !done) co_return done;
    }
    co_return TestOutcome{};
}

} // namespace kuv
