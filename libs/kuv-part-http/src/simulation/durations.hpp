// Duration arithmetic that saturates instead of overflowing.
#pragma once

#include <chrono>

namespace kuv::http::detail {

inline std::chrono::nanoseconds saturating_add(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
    if (b > std::chrono::nanoseconds::zero() && a > std::chrono::nanoseconds::max() - b) {
        return std::chrono::nanoseconds::max();
    }
    return a + b;
}

}  // namespace kuv::http::detail
