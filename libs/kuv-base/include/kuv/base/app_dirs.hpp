// The application identifier and the directories derived from it: the
// database lives in the data directory, caches in the cache directory, the
// preferences and window-frames files in the configuration directory.
// Everything is read from the environment on every call; only absolute
// paths count.
//
// They live in the base library because the preferences store and the
// persistence layer need them, and both sit below the framework core. The
// functions that name directories create nothing; what the program creates is
// made 0700 (create_private_dirs).
#pragma once

#include <kuv/base/env.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// Used when KUV_APP_ID is unset, empty or not valid text.
inline constexpr std::string_view default_app_id = "dev.tamberly.kuv.app";

// KUV_APP_ID when set, valid text and not empty, else the default; unsanitised.
std::string raw_app_id(const env::Reader& env = env::process_reader());

// raw_app_id made safe as a directory name.
std::string app_id(const env::Reader& env = env::process_reader());

// Replaces characters that are unsafe in a file name by "_", then trims white
// space; an empty result, "." or ".." becomes "kuv-app".
std::string sanitize_app_id(std::string_view id);

enum class DirKind { Data = 0, Cache = 1, Config = 2 };

// The directory of that kind for the identifier, or none when no variable
// gives an absolute location. Does not create it.
std::optional<std::filesystem::path> app_dir(DirKind kind, std::string_view identifier,
                                             const env::Reader& env = env::process_reader());

std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> cache_dir();
std::optional<std::filesystem::path> config_dir();

// Creates the directory and its missing parents, each new one readable only
// by the user (0700), so other accounts cannot read what the app keeps.
std::expected<void, std::string> create_private_dirs(const std::filesystem::path& path);

// The function run after a failure was contained at a toolkit boundary, so
// half-finished reactive state is dropped. The first one set stays.
using RecoveryHook = void (*)();
void set_recovery_hook(RecoveryHook hook);
RecoveryHook recovery_hook();

} // namespace kuv
