// The claim beside a database file ("<database>-device"): the actor that
// writes the database, how many writes it has counted, and whether the store
// that wrote last was still open when the system last started.
//
// The database counts its writes itself; the claim keeps the same count
// outside it, so an older copy put back over the file shows fewer writes
// than the claim that stayed behind. Keeping the claim must not cost a
// second durable commit per edit, so it is one plain write of a small record
// per transaction, made before the transaction commits, and synced to disk
// only when the store opens and closes. Unsynced, the count survives a
// crash of the planner but maybe not one of the system; so a claim left open
// by a store of an earlier boot is not trusted.
#pragma once

#include <kuv/persistence/error.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace ostrel::detail {

struct Claim {
    std::string actor;
    std::int64_t writes = 0;
    std::string boot; // the system start the store was opened in
    bool open = false; // the store that wrote it was not closed
};

// The identity of this start of the system; empty where the system has none.
std::string current_boot();

class ClaimFile final {
public:
    explicit ClaimFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ClaimFile(const ClaimFile&) = delete;
    ClaimFile& operator=(const ClaimFile&) = delete;
    // Marks the claim closed and syncs it.
    ~ClaimFile();

    // What the file holds; none when it is missing or unreadable.
    [[nodiscard]] std::optional<Claim> read() const;

    // Takes the file for this store: writes the claim, open, and syncs it.
    // From then on the count reaches the file before each commit.
    kuv::persistence::PersistResult<void> take(std::string actor, std::int64_t writes);

    // Registers on the connection the function "planner_counted(n)" that a
    // write's trigger calls with the database's new count (it returns n),
    // and the hooks that write the count before each commit. The connection
    // shares the claim while it is open.
    static void attach(sqlite3* db, std::shared_ptr<ClaimFile> claim);

    // The database's count in the transaction running.
    void count(std::int64_t writes) { m_counted = writes; }

private:
    bool write(bool open) const;
    bool write_counted();

    std::filesystem::path m_path;
    int m_descriptor = -1;
    std::string m_actor;
    std::string m_boot;
    std::int64_t m_counted = 0; // the count of the transaction running
    std::int64_t m_written = 0; // the count the file holds
};

} // namespace ostrel::detail
