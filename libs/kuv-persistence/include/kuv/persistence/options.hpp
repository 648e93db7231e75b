// How a database is opened, and the two ways the framework builds the record:
// a file in the application's data directory, or an in-memory database.
//
// The data directory is created 0700 (create_private_dirs), not 0777 less the
// umask: the database is the user's alone.
#pragma once

#include <kuv/persistence/error.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace kuv::persistence {

// Text whose bytes are overwritten with zeros before its memory is released.
class WipedText final {
public:
    explicit WipedText(std::string text) : m_text(std::move(text)) {}
    WipedText(const WipedText& other) : m_text(other.m_text) {}
    WipedText(WipedText&& other) noexcept : m_text(std::move(other.m_text)) { other.wipe(); }
    WipedText& operator=(WipedText other) noexcept;
    ~WipedText() { wipe(); }

    [[nodiscard]] const std::string& get() const { return m_text; }

private:
    void wipe() noexcept;
    std::string m_text;
};

struct ContainerOptions {
    // None opens an in-memory database.
    std::optional<std::filesystem::path> path;
    // An encryption key; this build refuses every key.
    std::optional<WipedText> key;
    std::uint32_t busy_timeout = 5000; // milliseconds
    bool wal = true;
    bool foreign_keys = true;
    // Called once with the open connection, after the pragmas.
    std::shared_ptr<std::function<void(sqlite3*)>> on_open;
    // Receives the text of every statement that starts running.
    std::shared_ptr<std::function<void(std::string_view)>> observer;
};

// A database file of that name in the application's data directory, which is
// created (readable by the user only) when missing. The name must not be a path.
PersistResult<ContainerOptions> app_data(std::string_view file_name);

ContainerOptions in_memory_options();

} // namespace kuv::persistence
