// The main loop of the tests that run main-thread tasks: the main and delayed
// posters queue closures that the test thread runs, and delays pass only
// when the test moves the loop's clock, so a minute of periodic sync takes
// no time.
//
//   TestLoop::install();
//   start_sync(scene);
//   ASSERT_TRUE(TestLoop::run_until([&] { return !scene.syncing.get_untracked(); }));
//   TestLoop::advance(5000);   // runs what was due within five seconds
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace ostrel::testing {

class TestLoop {
public:
    // Installs the posters for the process (the first installation wins).
    static void install();

    // Runs posted closures on this thread until `done` answers true; waits
    // for closures that other threads post. False when `within` passes first.
    static bool run_until(const std::function<bool()>& done,
                          std::chrono::milliseconds within = std::chrono::seconds(60));

    // Moves the clock forward, running each delayed closure that falls due
    // (in order of its time) and then the closures posted meanwhile.
    static void advance(std::uint32_t ms);
};

} // namespace ostrel::testing
