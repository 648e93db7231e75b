// Symbol documents as files for renderers that load icons by path. The
// temporary directory is shared with every account on the machine, so the
// files live in a folder only this user can reach, checked before each use;
// every write goes to a fresh file that is then renamed into place.
#include <kuv/spec/symbol.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/spec/assets.hpp>

#include <kuv/base/fnv1a.hpp>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens the folder, creating it when missing, and accepts it only when it is
// a real directory (not a link), owned by this user and closed to everyone else.
FileDescriptor open_private_folder(const std::filesystem::path& folder) {
    if (folder.has_parent_path() && !create_private_dirs(folder.parent_path())) return FileDescriptor(-1);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FileDescriptor(-1);
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.is_open()) return dir;
    struct stat status {};
    const bool ours = ::fstat(dir.get(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
                      (status.st_mode & 077) == 0;
    return ours ? std::move(dir) : FileDescriptor(-1);
}

std::uint64_t document_hash(std::string_view document) {
    Fnv1a hash;
    hash.add(document);
    return hash.value();
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool write_then_rename(int dir, const std::string& name, std::string_view document) {
    static std::atomic<unsigned> sequence{0};
    const std::string temporary = fmt::format(".{}.{}.{}.tmp", name, ::getpid(), sequence.fetch_add(1));
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir, temporary.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by an earlier process that had the same id; only this user can write here.
        ::unlinkat(dir, temporary.c_str(), 0);
        fd = ::openat(dir, temporary.c_str(), flags, 0600);
    }
    if (fd < 0) return false;
    bool written = write_all(fd, document) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0) return true;
    ::unlinkat(dir, temporary.c_str(), 0);
    return false;
}

} // namespace

std::optional<std::filesystem::path> symbol_svg_file(Symbol symbol) {
    auto document = symbol_svg(symbol);
    if (!document) return std::nullopt;
    const auto folder = temp_dir() / fmt::format("kuv-symbols-{}", ::geteuid());
    FileDescriptor dir = open_private_folder(folder);
    if (!dir.is_open()) return std::nullopt;

    const std::string name = fmt::format("{}-{:016x}.svg", symbol_name(symbol), document_hash(*document));
    struct stat status {};
    if (::fstatat(dir.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
        return folder / name;
    if (!write_then_rename(dir.get(), name, *document)) return std::nullopt;
    return folder / name;
}

} // namespace kuv
