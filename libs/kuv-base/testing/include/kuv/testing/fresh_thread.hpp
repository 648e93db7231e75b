// Per-thread state (the reactive runtime, the localizer, preference signals)
// is never reset: a scenario that must start from nothing runs on a thread of
// its own.
#pragma once

#include <thread>
#include <utility>

namespace kuv::testing {

template <class F>
void on_fresh_thread(F&& scenario) {
    std::thread(std::forward<F>(scenario)).join();
}

} // namespace kuv::testing
