#include <kuv/spec/clock.hpp>

#include <chrono>

namespace kuv {

double monotonic_seconds() {
    // A function-local static starts exactly once, also against concurrent first calls.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double>(elapsed).count();
}

} // namespace kuv
