/*
 * Replaces a file's content so that readers see either the old or the new content, never a
 * half-written one. The content goes to a temporary file in the same folder, is synced and closed,
 * and is then renamed over the target; on failure the temporary is unlinked. A process that dies
 * in between leaves its temporary behind, and remove_leftover_temporaries finds such files by the
 * name pattern used to create them.
 */
#include <kuv/base/replace_file.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Must be called right after the failing call, before anything else can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes the descriptor when the scope ends unless it was closed already.
class Descriptor final {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Reports the close error, which the destructor cannot; some file systems deliver a failed
    // write only here. Call it once, on an open descriptor.
    std::expected<void, std::error_code> close() {
        const int fd = m_fd;
        // Cleared before the call, so that the destructor never closes the number again, even
        // after an error; by then another thread may have been given it.
        m_fd = -1;
        if (::close(fd) != 0) return std::unexpected(last_error());
        return {};
    }

private:
    int m_fd;
};

std::expected<void, std::error_code> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again. A
            // short write is handled by dropping the written part and looping.
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

constexpr std::string_view kTemporarySuffix = ".tmp";
// Sixteen hexadecimal digits hold any 64-bit number, so padded names all have the same length and
// the matcher can insist on it.
constexpr std::size_t kRandomDigits = 16;

// "<name>.<process>.<random>.tmp" beside the file.
fs::path temporary_beside(const fs::path& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Staying in the target's folder keeps both names on one file system, which rename needs. For
    // "a.json", process 42 and random number 0x1f the name is "a.json.42.000000000000001f.tmp".
    return path.parent_path() / fmt::format("{}.{}.{:0{}x}{}", path.filename().string(), ::getpid(),
                                            std::uint64_t{generator()}, kRandomDigits, kTemporarySuffix);
}

// Whether `candidate` is a name `temporary_beside` gives for the file `name`.
bool is_temporary_name_of(std::string_view name, std::string_view candidate) {
    auto all_of = [](std::string_view text, auto is_digit) { return !text.empty() && std::ranges::all_of(text, is_digit); };
    if (!candidate.starts_with(name) || !candidate.ends_with(kTemporarySuffix)) return false;
    candidate.remove_prefix(name.size());
    candidate.remove_suffix(kTemporarySuffix.size());
    if (!candidate.starts_with('.')) return false;
    candidate.remove_prefix(1);
    const auto dot = candidate.find('.');
    if (dot == std::string_view::npos) return false;
    const auto process = candidate.substr(0, dot);
    const auto random = candidate.substr(dot + 1);
    // Strict digits keep unrelated files out: "a.json.old.copy.tmp" fails because "old" is not a
    // process number. A further dot fails too, as it is no hexadecimal digit.
    return all_of(process, [](char c) { return c >= '0' && c <= '9'; }) && random.size() == kRandomDigits &&
           all_of(random, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A new temporary file; another name is tried when one is taken.
std::expected<std::pair<fs::path, Descriptor>, std::error_code> create_temporary(const fs::path& path) {
    constexpr int attempts = 16;
    for (int attempt = 0;; ++attempt) {
        auto temporary = temporary_beside(path);
        // O_EXCL makes the call fail with EEXIST rather than open an existing file or link. Mode
        // 0600 limits access to the owner, and the rename carries that mode over to the target.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return std::pair{std::move(temporary), Descriptor(fd)};
        // Only a taken name is worth another try; other errors return at once, as does the
        // sixteenth collision.
        if (errno != EEXIST || attempt + 1 == attempts) return std::unexpected(last_error());
    }
}

std::expected<void, std::error_code> fill(Descriptor& file, std::string_view content) {
    auto written = write_all(file.get(), content);
    // Data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (written && ::fsync(file.get()) != 0) written = std::unexpected(last_error());
    auto closed = file.close();
    // The first error wins; a close error counts only when writing and syncing succeeded.
    return written ? closed : written;
}

// Makes the rename itself durable, since the folder holds the name. Failures are not reported: the
// new file is already in place.
void sync_folder(const fs::path& folder) {
    Descriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

}  // namespace

std::expected<void, std::error_code> replace_file(const fs::path& path, std::string_view content) {
    auto created = create_temporary(path);
    if (!created) return std::unexpected(created.error());
    auto& [temporary, file] = *created;
    auto done = fill(file, content);
    // The error is stored here because the unlink below may overwrite errno.
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) done = std::unexpected(last_error());
    if (!done) {
        ::unlink(temporary.c_str());
        return done;
    }
    sync_folder(path.parent_path());
    return {};
}

// The process number in a name is not compared with running processes, so a temporary still being
// written matches too: call this only while nobody is replacing `path`. Returns how many files
// were deleted, and 0 if the folder cannot be opened.
std::size_t remove_leftover_temporaries(const fs::path& path) {
    const auto name = path.filename().string();
    std::error_code error;
    fs::directory_iterator entries(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    if (error) return 0;
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        if (!is_temporary_name_of(name, entry.path().filename().string())) continue;
        // Only what a writer made: a regular file, never a link or a folder.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        if (fs::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

}  // namespace kuv
