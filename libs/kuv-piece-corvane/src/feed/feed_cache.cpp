/*
 * Keeps the feed on disk: the document, its HTTP validators and the icons, all below one folder in
 * the app's cache directory. Reads answer none or empty validators when a file cannot be used, so
 * callers can carry on without a cache. Both kinds of write go through write_file_atomically,
 * which reports its error, while pruning ignores failures.
 */
#include <kuv/piece-corvane/feed_cache.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/fnv1a.hpp>
#include <kuv/base/replace_file.hpp>
#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace kuv::corvane {
namespace {

namespace fs = std::filesystem;

// A line break inside a validator would move the second value off the line where read_validators
// looks for it.
std::string strip_line_breaks(std::string_view text) {
    std::string stripped;
    std::copy_if(text.begin(), text.end(), std::back_inserter(stripped), [](char c) { return c != '\r' && c != '\n'; });
    return stripped;
}

}  // namespace

std::optional<fs::path> feed_cache_folder() {
    auto cache = cache_dir();
    if (!cache) return std::nullopt;
    return *cache / "corvane";
}

// Hashing the address gives a file name of 16 hex digits whatever characters the address holds,
// and a changed address gets a new file.
fs::path icon_cache_path(const fs::path& folder, std::string_view icon_url) {
    return folder / "icons" / fmt::format("{:016x}", Fnv1a::of(icon_url));
}

// An empty file gives an empty vector; none means it could not be opened or read.
std::optional<std::vector<std::uint8_t>> read_cache_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

// The ETag is on the first line and Last-Modified on the second; further lines are ignored.
http::Validators read_validators(const fs::path& folder) {
    const auto bytes = read_cache_file(folder / "apps.validators");
    if (!bytes) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!utf8::is_valid(text)) return {};
    std::vector<std::string_view> lines;
    // An empty file still yields one empty line, and the missing second one is caught by the index
    // test below.
    for (std::size_t start = 0; start <= text.size() && lines.size() < 2;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    const auto value = [&](std::size_t index) -> std::optional<std::string> {
        // An empty line stands for an absent validator, the counterpart of value_or("") in
        // store_validators.
        if (index >= lines.size() || lines[index].empty()) return std::nullopt;
        return std::string(lines[index]);
    };
    return {value(0), value(1)};
}

std::expected<void, std::error_code> write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(error);
    return replace_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<void, std::error_code> store_validators(const fs::path& folder, const http::Validators& validators) {
    const std::string text = fmt::format("{}\n{}\n", strip_line_breaks(validators.etag.value_or("")),
                                         strip_line_breaks(validators.last_modified.value_or("")));
    return write_file_atomically(folder / "apps.validators",
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Removes every entry of the icons folder that no listed address maps to. Paths are compared
// whole, so both sides must be built from the same folder.
void prune_icon_cache(const fs::path& folder, const std::vector<FeedApp>& apps) {
    std::set<fs::path> kept;
    for (const FeedApp& app : apps)
        if (app.icon) kept.insert(icon_cache_path(folder, *app.icon));
    std::error_code error;
    // A missing icons folder sets the error and the loop does not run. Removal has its own error
    // code, so one file that cannot be deleted does not stop the rest.
    for (fs::directory_iterator entry(folder / "icons", error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (!kept.contains(entry->path())) fs::remove(entry->path(), ignored);
    }
}

}  // namespace kuv::corvane
