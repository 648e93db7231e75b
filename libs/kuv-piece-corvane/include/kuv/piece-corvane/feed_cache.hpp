// The feed's files in the "corvane" folder of the application's cache
// directory: "apps.json" (the last accepted document, byte for byte),
// "apps.validators" (its ETag and Last-Modified, one per line) and one file
// per icon in "icons", named by the FNV-1a hash of the icon address.
#pragma once

#include <kuv/piece-corvane/apps_feed.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace kuv::corvane {

// The cache directory's "corvane" folder; none when the application has no
// cache directory (then the feed reads and writes no file).
std::optional<std::filesystem::path> feed_cache_folder();

// "icons/" and the 16 lower-case hexadecimal digits of the address's hash.
std::filesystem::path icon_cache_path(const std::filesystem::path& folder, std::string_view icon_url);

// The whole file; none when it is missing or unreadable.
std::optional<std::vector<std::uint8_t>> read_cache_file(const std::filesystem::path& path);

// The validators stored beside "apps.json"; both absent when the file is
// missing or not UTF-8.
http::Validators read_validators(const std::filesystem::path& folder);

// Creates the target's folder and replaces the target whole (`replace_file`),
// so a reader sees the old file or the whole new one.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path,
                                                           std::span<const std::uint8_t> bytes);

// "apps.validators": the ETag, then the Last-Modified, each without CR or LF.
std::expected<void, std::error_code> store_validators(const std::filesystem::path& folder,
                                                      const http::Validators& validators);

// Deletes every file of "icons" that no app of the list names; failures are ignored.
void prune_icon_cache(const std::filesystem::path& folder, const std::vector<FeedApp>& apps);

}  // namespace kuv::corvane
