// Helpers for the runtime's tests: a fresh runtime per case, panic texts, a
// look at the runtime record, and a value type that counts its live copies.
#pragma once

#include "runtime_private.hpp"

#include <kuv/base/panic.hpp>

#include <exception>
#include <string>
#include <thread>
#include <utility>

namespace kuv::testing {

// Runs `body` on a new thread, so it starts with a runtime of its own and the
// runtime is torn down when it ends; rethrows what escaped.
template <class F>
void run_fresh(F&& body) {
    std::exception_ptr error;
    std::thread([&] {
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    if (error) std::rethrow_exception(error);
}

// The message of the kuv::Panic that `action` throws, or "<no panic>".
template <class F>
std::string panic_message(F&& action) {
    try {
        action();
    } catch (const Panic& panic) {
        return panic.what();
    }
    return "<no panic>";
}

// Reads the runtime record; `look` must not use reactive operations.
template <class F>
auto inspect(F&& look) {
    HeldRuntime runtime;
    return look(*runtime);
}

inline constexpr const char* already_borrowed =
    "kuv-reactive: runtime already borrowed (reactive operation used while the runtime is in use)";

inline std::string disposed_read_message(const CreationSite& site) {
    return "kuv-reactive: read of disposed Signal created at " + site.display() +
           " (use try_with in closures that can outlive their scope)";
}

inline constexpr const char* write_guard_message =
    "kuv-reactive: wrote to a Signal while a with()/try_with() read of it is still in flight \xE2\x80\x94 the write "
    "would be lost. Finish the read closure first (copy the value out with get()) and write after it returns.";

// Counts live instances, so a test can see that everything was released.
class Counted {
public:
    explicit Counted(int& live) : m_live(&live) { ++*m_live; }
    Counted(const Counted& other) : m_live(other.m_live) { ++*m_live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --*m_live; }
    friend bool operator==(const Counted&, const Counted&) { return true; }

private:
    int* m_live;
};

} // namespace kuv::testing
