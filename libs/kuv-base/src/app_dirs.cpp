/*
 * Turns the environment into a safe application name and the data, cache and configuration
 * directories, and creates private directories on request. The identifier is checked as UTF-8,
 * cleaned as a file name, then joined to a base directory; every variable that gives a directory
 * must hold an absolute path or it counts as unset. The one piece of shared state is the recovery
 * hook, an atomic that is filled once.
 */
#include <kuv/base/app_dirs.hpp>
#include <kuv/base/utf8.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kuv {
namespace {

bool is_unsafe_in_file_name(char32_t c) {
    switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return true;
    default:
        // The C0 controls, DEL and the C1 controls.
        return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }
}

std::optional<std::string> absolute(const env::Reader& env, const char* name) {
    auto value = env(name);
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return value;
}

// Joins with a separator only when the left part does not end with one.
std::string join(std::string left, std::string_view right) {
    // An empty left part also gets a slash, so the result is then rooted at "/".
    if (left.empty() || left.back() != '/') left += '/';
    left += right;
    return left;
}

} // namespace

std::string raw_app_id(const env::Reader& env) {
    auto value = env("KUV_APP_ID");
    if (value && !value->empty() && utf8::is_valid(*value)) return *value;
    return std::string(default_app_id);
}

std::string app_id(const env::Reader& env) { return sanitize_app_id(raw_app_id(env)); }

std::string sanitize_app_id(std::string_view id) {
    std::string replaced;
    replaced.reserve(id.size());
    for (std::size_t offset = 0; offset < id.size();) {
        auto decoded = utf8::decode(id, offset);
        if (!decoded) {  // not reachable for valid text; keep the byte out of the name
            replaced += '_';
            ++offset;
            continue;
        }
        if (is_unsafe_in_file_name(decoded->code_point))
            replaced += '_';
        else
            replaced.append(id.substr(offset, decoded->length));
        offset += decoded->length;
    }
    // Trimming comes after replacement, so a leading tab has already become "_" and stays, while
    // plain blanks go: " a/b " gives "a_b".
    std::string_view trimmed = utf8::trim(replaced);
    if (trimmed.empty() || trimmed == "." || trimmed == "..") return "kuv-app";
    return std::string(trimmed);
}

std::optional<std::filesystem::path> app_dir(DirKind kind, std::string_view identifier,
                                             const env::Reader& env) {
    auto data = absolute(env, "KUV_DATA_DIR");
    auto home = absolute(env, "HOME");
    // Only these per-user bases get the identifier appended; paths built on the KUV variables are
    // used without it. With HOME=/home/u and no XDG_DATA_HOME, identifier "x" gives
    // /home/u/.local/share/x.
    auto xdg_or_home = [&](const char* xdg, std::string_view home_suffix) -> std::optional<std::filesystem::path> {
        if (auto base = absolute(env, xdg)) return join(*base, identifier);
        if (home) return join(join(*home, home_suffix), identifier);
        return std::nullopt;
    };
    switch (kind) {
    case DirKind::Data:
        if (data) return *data;
        return xdg_or_home("XDG_DATA_HOME", ".local/share");
    case DirKind::Cache:
        if (auto cache = absolute(env, "KUV_CACHE_DIR")) return *cache;
        // KUV_DATA_DIR alone moves all three kinds: /d gives /d, /d/cache and /d/config, ahead of
        // the XDG variables.
        if (data) return join(*data, "cache");
        return xdg_or_home("XDG_CACHE_HOME", ".cache");
    case DirKind::Config:
        if (data) return join(*data, "config");
        return xdg_or_home("XDG_CONFIG_HOME", ".config");
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> data_dir() { return app_dir(DirKind::Data, app_id()); }
std::optional<std::filesystem::path> cache_dir() { return app_dir(DirKind::Cache, app_id()); }
std::optional<std::filesystem::path> config_dir() { return app_dir(DirKind::Config, app_id()); }

std::expected<void, std::string> create_private_dirs(const std::filesystem::path& path) {
    std::filesystem::path current;
    for (const auto& part : path) {
        current /= part;
        // Going part by part gives each new parent mode 0700 too. EEXIST covers the root and
        // directories already there, whose modes are left as they are.
        if (::mkdir(current.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected("cannot create directory " + current.string() + ": " + std::strerror(errno));
    }
    // EEXIST is also reported when the last part is an ordinary file, so the kind is checked here.
    if (!std::filesystem::is_directory(path))
        return std::unexpected("not a directory: " + path.string());
    return {};
}

namespace {
std::atomic<RecoveryHook> g_recovery_hook{nullptr};
}

void set_recovery_hook(RecoveryHook hook) {
    // The exchange succeeds only while the hook is still null, so later calls change nothing.
    RecoveryHook expected = nullptr;
    g_recovery_hook.compare_exchange_strong(expected, hook);
}

RecoveryHook recovery_hook() { return g_recovery_hook.load(); }

} // namespace kuv
