/*
 * Builds the options for a database in the app's data directory or in memory, and overwrites the
 * text held by WipedText before its buffer is let go or reused.
 */
#include <kuv/persistence/options.hpp>

#include <kuv/base/app_dirs.hpp>

#include <fmt/format.h>

#include <cstring>

namespace kuv::persistence {

// The argument is already a separate object, so self-assignment works. Wiping before the swap
// means that the old text does not travel into it.
WipedText& WipedText::operator=(WipedText other) noexcept {
    wipe();
    m_text.swap(other.m_text);
    return *this;
}

void WipedText::wipe() noexcept {
    // The whole capacity: a shorter text may have left older bytes behind.
    m_text.resize(m_text.capacity());
    // Unlike memset, explicit_bzero is not dropped by the optimizer when the memory is not read
    // afterwards.
    explicit_bzero(m_text.data(), m_text.size());
    m_text.clear();
}

PersistResult<ContainerOptions> app_data(std::string_view file_name) {
    // Refuses ".." anywhere in the name: "notes.db" passes, "a/b.db" and "a..b" do not.
    if (file_name.empty() || file_name.find_first_of("/\\") != std::string_view::npos ||
        file_name.find("..") != std::string_view::npos) {
        return fail(PersistenceErrorKind::Unsupported,
                    fmt::format("app_data takes a file name, not a path: {}", file_name));
    }
    auto directory = kuv::data_dir();
    if (!directory) return fail(PersistenceErrorKind::Unsupported, "no per-app data directory on this target");
    if (auto created = kuv::create_private_dirs(*directory); !created) {
        return fail(PersistenceErrorKind::Driver, fmt::format("creating {}: {}", directory->string(), created.error()));
    }
    ContainerOptions options;
    options.path = *directory / std::string(file_name);
    return options;
}

// With no path set, open_connection uses ":memory:".
ContainerOptions in_memory_options() { return ContainerOptions{}; }

} // namespace kuv::persistence
