// Runs application code that the toolkit reaches through a callback, so that
// a panic in it never unwinds into the toolkit: it is logged once, the
// thread's reactive state is repaired through the recovery hook, and the
// caller gets the neutral answer it chose.
#pragma once

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>

#include <exception>
#include <string_view>
#include <utility>

namespace kuv::detail {

inline void report_contained_panic(std::string_view message) noexcept {
    try {
        log::error("kuv_process::ffi_guard", "panic contained at an FFI boundary: {}", message);
    } catch (...) {
        // Logging must not turn a contained failure into an escaping one.
    }
    if (auto hook = recovery_hook()) hook();
}

template <class Result, class Body>
Result call_contained(Result neutral, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& failure) {
        report_contained_panic(failure.what());
    } catch (...) {
        report_contained_panic("<non-string panic>");
    }
    return neutral;
}

template <class Body>
void call_contained(Body&& body) noexcept {
    call_contained(0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace kuv::detail
