// The automation engine: an outside driver on the loopback port sends one
// step per line; each runs on the main thread against the installed tree and
// is answered with one line. Waiting is built from retries: a step that
// cannot succeed yet answers a retryable failure and runs again until its
// time-out.
//
// Only a driver that knows the token is served: the engine never starts with
// an empty one, compares tokens in constant time, listens on loopback only,
// serves one driver at a time and ends a connection whose line passes 1 MiB
// or is not UTF-8. A step whose wait on the main thread ran out is marked
// abandoned and never runs later.
//
//   kuv::script::start();   // at start-up, before the toolkit runs
#pragma once

#include <kuv/script-protocol/response.hpp>
#include <kuv/script-protocol/step.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace kuv::script {

// Reads KUVSCRIPT_PORT and KUVSCRIPT_TOKEN and, when both are usable, starts
// the server thread. Unusable values are ignored without a message.
void start();

// Creates a thread that runs the work; throws std::system_error when the
// system refuses one.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// A new system thread.
std::thread start_system_thread(std::function<void()> work);

// The server thread's body: binds 127.0.0.1:port (retrying for 15 s) and
// serves one connection at a time. Memory-watch samplers run on threads from
// `start_thread`; when one cannot be created, the server logs it and ends,
// and the rest of the program goes on.
void serve(std::uint16_t port, std::string token, const ThreadStarter& start_thread = start_system_thread);

// The next request number (process-wide, from 1).
std::uint32_t next_request_number();

// Runs the step on the main thread, again while its answer is retryable and
// its time-out has not passed. Called off the main thread; blocks.
Response run_on_main(Step step);

// One attempt on the main thread: the executor's answer stamped with the
// animation mode and, for a successful step on a declared element, the
// evidence of how the step used it.
Response run_step(Step step, std::uint32_t request);

// One attempt of the step's operation, on the main thread with a tree installed.
Response execute_step(Step step, std::uint32_t request);

}  // namespace kuv::script
