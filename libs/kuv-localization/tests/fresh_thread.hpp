// The localizer and the reactive runtime are per thread and never reset:
// each scenario runs on a thread of its own to start from nothing.
#pragma once

#include <thread>
#include <utility>

namespace kuv::localization {

template <class F>
void on_fresh_thread(F&& scenario) {
    std::thread(std::forward<F>(scenario)).join();
}

} // namespace kuv::localization
