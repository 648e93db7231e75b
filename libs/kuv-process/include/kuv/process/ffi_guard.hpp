// The guard at every boundary where C code (GTK, GLib) calls back into the
// framework. A failure that would unwind through the C frames instead stops
// here: it is logged once under "kuv_process::ffi_guard", the recovery hook
// repairs the thread's reactive state, and the C side receives the neutral
// answer the caller chose, so the toolkit carries on.
//
//   gboolean on_close_request(GtkWindow*, gpointer data) noexcept {
//       return kuv::process::ffi_guard(FALSE, [&] { return handle_close(data); });
//   }
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace kuv::process {

// The text of a caught failure: the message of an exception or a thrown
// text, else "<non-string panic>".
std::string panic_message(const std::exception_ptr& failure);

// Logs "panic contained at an FFI boundary: {message}" at error level (when
// error records are enabled) and then calls the recovery hook when one is set.
void report_contained_panic(std::string_view message) noexcept;

// Runs the body; its result, or `neutral` when it threw.
template <class Result, class Body>
Result ffi_guard(Result neutral, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        std::string message;
        try {
            message = panic_message(std::current_exception());
        } catch (...) {
            // Without memory for the text the report goes out bare.
        }
        report_contained_panic(message);
    }
    return neutral;
}

// The same for bodies without a result.
template <class Body>
void ffi_guard(Body&& body) noexcept {
    ffi_guard(true, [&] {
        std::forward<Body>(body)();
        return true;
    });
}

} // namespace kuv::process
