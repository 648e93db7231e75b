// Long-lived background threads: started detached under a name, never joined.
//
//   if (auto started = kuv::async::start_worker_thread("kuv-timers", run); !started) ...
//
// The body runs inside a guard: an exception ends that thread only, after a
// logged error; nothing restarts it.
#pragma once

#include <kuv/base/once_fn.hpp>

#include <expected>
#include <string>
#include <system_error>

namespace kuv::async {

// The stack size of every worker thread.
inline constexpr std::size_t worker_stack_size = 2 * 1024 * 1024;

// Starts a detached thread named `name` (cut to the 15 bytes Linux keeps)
// running `body`. When the thread cannot be created, the body is dropped
// unrun and the system error returned.
std::expected<void, std::error_code> start_worker_thread(std::string name, OnceFn<void()> body);

}  // namespace kuv::async
