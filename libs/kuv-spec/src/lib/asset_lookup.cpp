/*
 * Finds image, SVG and general asset files by name and maps general ones into memory. Each search
 * builds an ordered list of root folders, environment variables first and folders relative to the
 * executable after them, and returns the first match. Image and SVG searches fall back from a
 * variant name to the plain one. All file system errors count as not found, so callers see only a
 * result or none.
 */
#include <kuv/spec/assets.hpp>

#include <kuv/base/utf8.hpp>

#include <array>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

constexpr std::array<std::string_view, 2> variant_suffixes{"__light", "__bold"};
constexpr std::array<std::string_view, 8> image_extensions{"png", "jpg", "jpeg", "gif", "bmp", "webp", "pdf", "svg"};

// Ordinary path joining on text: a name starting with "/" replaces the root,
// an empty root leaves the name alone, and one "/" separates otherwise.
std::string join_root(std::string_view root, std::string_view name) {
    if (name.starts_with('/') || root.empty()) return std::string(name);
    std::string joined(root);
    if (!joined.ends_with('/')) joined += '/';
    joined += name;
    return joined;
}

// The environment roots that are set, then the executable-relative ones.
std::vector<std::string> roots(const AssetSearch& search, std::initializer_list<const char*> variables,
                               std::initializer_list<std::string_view> beside_executable) {
    std::vector<std::string> found;
    for (const char* variable : variables) {
        // A variable that is unset or not valid UTF-8 adds no root, and the search goes on with
        // the others.
        auto value = search.env(variable);
        if (value && utf8::is_valid(*value)) found.push_back(std::move(*value));
    }
    if (search.executable_dir) {
        for (auto relative : beside_executable) found.push_back(join_root(search.executable_dir->string(), relative));
    }
    return found;
}

// The name without a variant suffix, when it carries one and is longer than it.
std::optional<std::string_view> without_variant_suffix(std::string_view name) {
    for (auto suffix : variant_suffixes) {
        // The strict size test keeps a name that is only a suffix from becoming empty. One suffix
        // at most is removed.
        if (name.size() > suffix.size() && name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    }
    return std::nullopt;
}

bool has_extension(std::string_view name) {
    const auto slash = name.rfind('/');
    const auto last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // The search starts at index 1 so that a leading dot does not count: ".hidden" has no
    // extension, "icons/a.png" has one. Dots in folder names are cut off before.
    return last.find('.', 1) != std::string_view::npos;
}

bool is_regular_file(const std::string& path) {
    // The overload with an error code returns false on failure instead of throwing.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::optional<std::filesystem::path> first_svg(const std::vector<std::string>& roots, std::string_view name) {
    const std::string file = std::string(name) + ".svg";
    for (const auto& root : roots) {
        auto candidate = join_root(root, file);
        if (is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace

AssetSearch AssetSearch::process() {
    std::error_code error;
    // The link names the running binary. If it can't be read, the folder stays unset and only the
    // environment roots are searched.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    std::optional<std::filesystem::path> folder;
    if (!error && executable.has_parent_path()) folder = executable.parent_path();
    return AssetSearch{env::process_reader(), std::move(folder)};
}

std::optional<std::filesystem::path> find_image_asset(std::string_view name, const AssetSearch& search) {
    const auto image_roots = roots(search, {"KUV_IMAGE_ROOT", "KUV_VECTOR_RASTER_ROOT", "KUV_ASSET_ROOT"},
                                   {"../Resources/images", "../Resources/vectors/raster", "../Resources/assets",
                                    "images", "vectors/raster", "assets"});
    std::vector<std::string_view> candidates{name};
    // For "logo__bold" the candidates are "logo__bold", then "logo".
    if (auto plain = without_variant_suffix(name)) candidates.push_back(*plain);
    // Decided once from the full name and used for both candidates. "logo.png__bold" already has a
    // dot, so its plain form "logo.png" is looked up only as written.
    const bool try_extensions = !has_extension(name);

    // Candidates are the outer loop, so a variant in the last root still wins over the plain name
    // in the first. Within a root the bare name comes before the extensions, which are tried in
    // list order.
    for (auto candidate : candidates) {
        for (const auto& root : image_roots) {
            auto bare = join_root(root, candidate);
            if (is_regular_file(bare)) return bare;
            if (!try_extensions) continue;
            for (auto extension : image_extensions) {
                auto with_extension = bare + "." + std::string(extension);
                if (is_regular_file(with_extension)) return with_extension;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_svg_asset(std::string_view name, const AssetSearch& search) {
    const auto svg_roots = roots(search, {"KUV_VECTOR_SVG_ROOT"}, {"../Resources/vectors/svg", "vectors/svg"});
    // As with images, the variant is looked for in every root before the plain name gets a turn.
    if (auto found = first_svg(svg_roots, name)) return found;
    if (auto plain = without_variant_suffix(name)) return first_svg(svg_roots, *plain);
    return std::nullopt;
}

std::optional<std::filesystem::path> find_piece_asset(std::string_view name, const AssetSearch& search) {
    const auto asset_roots = roots(search, {"KUV_ASSET_ROOT", "KUV_PIECE_ASSET_ROOT"},
                                   {"../Resources/assets", "Resources/assets", "assets"});
    for (const auto& root : asset_roots) {
        auto candidate = join_root(root, name);
        // Anything that exists matches here, folders included; load_piece_asset does its own check
        // for a regular file.
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<SharedBytes> load_piece_asset(std::string_view name, const AssetSearch& search) {
    auto path = find_piece_asset(name, search);
    if (!path) return std::nullopt;
    // Close-on-exec keeps the descriptor from leaking into a program started by another thread
    // meanwhile.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    // Checks the opened descriptor rather than the path, so type and size belong to the very file
    // that gets mapped.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of zero, so an empty file becomes empty bytes, which differs from the
    // none of a missing one.
    if (size == 0) {
        ::close(fd);
        return SharedBytes();
    }
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    // A failed mapping is reported as MAP_FAILED, which is not null. The descriptor can be closed
    // before this because a mapping outlives it.
    if (mapping == MAP_FAILED) return std::nullopt;
    // The deleter carries the size because munmap needs it; the pages stay mapped until the last
    // copy of the bytes is gone.
    std::shared_ptr<const void> owner(mapping, [size](const void* start) { ::munmap(const_cast<void*>(start), size); });
    return SharedBytes(std::move(owner), std::span(static_cast<const std::uint8_t*>(mapping), size));
}

} // namespace kuv
