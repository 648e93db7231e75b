// Per-thread state (the reactive runtime, the localizer, preference signals)
// is never reset: a scenario that must start from nothing runs on a thread of
// its own.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kuv::testing {

template <class F>
void on_fresh_thread(F&& scenario) {
    std::thread(std::forward<F>(scenario)).join();
}

// Runs the scenario on a thread with a stack of the given size, so that a
// test proves the code fits the stack of a worker thread. An overflow kills
// the test process.
template <class F>
void on_thread_with_stack(std::size_t stack_bytes, F&& scenario) {
    std::function<void()> body(std::forward<F>(scenario));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    auto entry = [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    const int result = pthread_create(&thread, &attributes, entry, &body);
    pthread_attr_destroy(&attributes);
    if (result != 0) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
}

} // namespace kuv::testing
