/*
 * Reads process environment variables as owned strings, keeping an unset one (no value) apart from
 * an empty one; the text variant also turns non-UTF-8 values into no value.
 */
#include <kuv/base/env.hpp>
#include <kuv/base/utf8.hpp>

#include <cstdlib>

namespace kuv::env {

std::optional<std::string> get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> get_text(const std::string& name) {
    auto value = get(name);
    if (value && !utf8::is_valid(*value)) return std::nullopt;
    return value;
}

Reader process_reader() {
    return [](const std::string& name) { return get(name); };
}

} // namespace kuv::env
