#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/process/ffi_guard.hpp>

namespace kuv::process {

std::string panic_message(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const char* text) {
        return text != nullptr ? text : "<non-string panic>";
    } catch (const std::string& text) {
        return text;
    } catch (...) {
        return "<non-string panic>";
    }
}

void report_contained_panic(std::string_view message) noexcept {
    try {
        log::error("kuv_process::ffi_guard", "panic contained at an FFI boundary: {}", message);
    } catch (...) {
        // A failing log write must not turn a contained failure into an escaping one.
    }
    if (const auto hook = recovery_hook()) hook();
}

} // namespace kuv::process
