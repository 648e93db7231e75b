/*
 * Joins resource paths and picks the directory for temporary files.
 */
#include <kuv/spec/assets.hpp>

#include <kuv/base/utf8.hpp>

namespace kuv {

// "res" and "//a.png" give "res/a.png"; slashes ending the base stay.
std::string join_resource_path(std::string_view base, std::string_view name) {
    while (name.starts_with('/')) name.remove_prefix(1);
    std::string joined(base);
    joined += '/';
    joined += name;
    return joined;
}

std::filesystem::path temp_dir(const env::Reader& env) {
    auto value = env("TMPDIR");
    // An unset, empty or non-UTF-8 value falls back.
    if (!value || value->empty() || !utf8::is_valid(*value)) return "/tmp";
    return *value;
}

std::filesystem::path scratch_dir() { return temp_dir(); }

} // namespace kuv
