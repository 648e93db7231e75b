#pragma once

#include <kuv/base/once_fn.hpp>

#include <exception>
#include <string>

namespace kuv::detail {

// The message of a caught failure, "unknown panic" when it carries none.
std::string panic_message(std::exception_ptr failure);

// Runs a posted or deferred callback; a failure is logged, the reactive
// runtime is reset and the caller goes on.
void run_contained(OnceFn<void()> callback) noexcept;

} // namespace kuv::detail
