#include <kuv/part-preferences/file_store.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/replace_file.hpp>
#include <kuv/base/utf8.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace kuv::preferences {
namespace {

constexpr std::string_view log_target = "kuv_part_preferences::file";

std::mutex& store_lock() {
    static std::mutex lock;
    return lock;
}

// Closes the descriptor when the scope ends.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// The whole file; an empty text when it does not exist, none (and a warning)
// when it exists but cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::string();
        kuv::log::warn(log_target, "kuv-part-preferences: cannot read {}: {}", path.string(), std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) return text;
        if (count < 0) {
            if (errno == EINTR) continue;
            kuv::log::warn(log_target, "kuv-part-preferences: cannot read {}: {}", path.string(), std::strerror(errno));
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// An exclusive lock on the preferences folder, held while a change reads and
// rewrites the file, so that a change made by another process in between is
// not lost. Without the folder there is nothing to lock, and the write fails.
class FolderLock final {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_folder(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_folder.get() < 0) return;
        while (::flock(m_folder.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return;
        }
        m_held = true;
    }
    [[nodiscard]] bool held() const { return m_held; }

private:
    FileDescriptor m_folder;  // closing it releases the lock
    bool m_held = false;
};

// Once per file and process, the first time it is used: the temporary files
// of writers killed before their rename. Every writer holds the folder lock
// from its read to its rename, so under that lock none of them is in use.
// Call with the process-wide lock held.
void remove_leftovers_once(const std::filesystem::path& path) {
    static std::set<std::filesystem::path> tidied;
    if (!tidied.insert(path).second) return;
    FolderLock folder_lock(path.parent_path());
    if (!folder_lock.held()) return;
    if (const auto removed = remove_leftover_temporaries(path); removed > 0)
        kuv::log::info(log_target, "kuv-part-preferences: removed {} temporary file(s) left beside {} by an interrupted save",
                       removed, path.string());
}

// Reads the pairs, lets `change` alter them (false: nothing to write) and
// writes them back, under the process-wide lock and the folder lock.
template <class Change>
bool change_file(Change change) {
    std::lock_guard guard(store_lock());
    auto path = preferences_path();
    if (!path) return false;
    remove_leftovers_once(*path);
    const auto folder = path->parent_path();
    if (!folder.empty()) (void)create_private_dirs(folder);
    FolderLock folder_lock(folder);
    auto pairs = FileStore::load();
    if (!pairs || !change(*pairs)) return false;
    return FileStore::save(*pairs);
}

PreferenceMap parse(std::string_view text) {
    PreferenceMap pairs;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        pairs.insert_or_assign(FileStore::unescape(line.substr(0, equals)), FileStore::unescape(line.substr(equals + 1)));
    }
    return pairs;
}

} // namespace

std::optional<std::filesystem::path> preferences_path() {
    auto directory = env::get("KUV_PREFS_DIR");
    if (directory && !directory->empty()) {
        std::filesystem::path path(*directory);
        return path / (sanitize_app_id(raw_app_id()) + ".store");
    }
    auto config = config_dir();
    if (!config) return std::nullopt;
    return *config / "preferences.store";
}

std::optional<PreferenceMap> FileStore::load() {
    auto path = preferences_path();
    if (!path) return PreferenceMap{};
    auto text = read_file(*path);
    if (!text) return std::nullopt;
    if (!utf8::is_valid(*text)) {
        kuv::log::warn(log_target, "kuv-part-preferences: {} is not UTF-8 text; leaving it alone", path->string());
        return std::nullopt;
    }
    return parse(*text);
}

bool FileStore::save(const PreferenceMap& pairs) {
    auto path = preferences_path();
    if (!path) return false;
    auto directory = path->parent_path();
    if (!directory.empty()) (void)create_private_dirs(directory);
    std::string text;
    for (const auto& [key, value] : pairs) text += escape(key) + '=' + escape(value) + '\n';
    return replace_file(*path, text).has_value();
}

std::optional<std::string> FileStore::get(std::string_view key) {
    std::lock_guard guard(store_lock());
    if (const auto path = preferences_path()) remove_leftovers_once(*path);
    auto pairs = load();
    if (!pairs) return std::nullopt;
    auto found = pairs->find(key);
    if (found == pairs->end()) return std::nullopt;
    return found->second;
}

bool FileStore::set(std::string_view key, std::string_view value) {
    return change_file([&](PreferenceMap& pairs) {
        pairs.insert_or_assign(std::string(key), std::string(value));
        return true;
    });
}

bool FileStore::remove(std::string_view key) {
    return change_file([&](PreferenceMap& pairs) {
        const auto found = pairs.find(key);
        if (found == pairs.end()) return false;
        pairs.erase(found);
        return true;
    });
}

} // namespace kuv::preferences
