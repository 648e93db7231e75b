// Which device identity a database file writes under.
//
// Every write of a field carries the device's actor and a counter that only
// grows; the merge relies on no two copies writing under one actor. A
// database file copied to another machine or folder, or an older copy
// restored over it, would go on under the same actor, and its writes would
// collide with or be silently superseded by the other copy's. So the actor
// is bound to where the file lives and to how far it got:
//
// - planner_binding, inside the database, names the machine (its machine id)
//   and the file (device and inode) it was last opened as. A copy opened on
//   another machine, or as another file on this one, differs in either.
// - A claim file beside the database counts the writes alongside the
//   database's own count. A restored older copy, even one copied over the
//   same file and so keeping its inode, counts fewer writes than the claim
//   that stayed behind.
//
// When either disagrees the database takes a new actor before its first
// write. The old actor's entries stay in the registers as they are, and the
// new one counts above every counter it sees, so the merge keeps every
// write. A new actor is always safe; keeping one is safe only on these
// proofs, so every doubt (a claim naming another actor, one that cannot be
// read) takes a new one. A database of an earlier build, without a binding,
// keeps its actor: there is nothing yet to tell a copy by.
#include "store_private.hpp"

#include <kuv/base/log.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sys/stat.h>

namespace ostrel {

namespace {

using namespace kuv::persistence;

constexpr std::string_view claim_suffix = "-device";

struct Seat {
    std::string machine; // the machine id; empty where the system has none
    std::string file;    // "device:inode" of the database file
};

struct Binding {
    Seat seat;
    std::int64_t writes = 0;
};

struct Claim {
    std::string actor;
    std::int64_t writes = 0;
};

std::string machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (file && std::getline(file, id) && !id.empty()) return id;
    }
    return {};
}

PersistResult<Seat> current_seat(const std::filesystem::path& database) {
    struct stat info {};
    if (::stat(database.c_str(), &info) != 0) {
        return fail(PersistenceErrorKind::Driver, fmt::format("cannot read the identity of {}", database.string()));
    }
    return Seat{machine_id(), fmt::format("{}:{}", info.st_dev, info.st_ino)};
}

std::int64_t integer_cell(const SqlRow& row, std::size_t index) {
    const SqlValue cell = row.get(index);
    const std::int64_t* value = cell.as_int();
    return value ? *value : 0;
}

std::string text_cell(const SqlRow& row, std::size_t index) {
    auto text = row.get(index).as_text();
    return text ? std::move(*text) : std::string();
}

PersistResult<std::optional<Binding>> read_binding(Driver& driver) {
    std::optional<Binding> binding;
    auto read = driver.query("SELECT machine, file, writes FROM planner_binding WHERE slot=1", {},
                             [&](const SqlRow& row) {
                                 binding = Binding{{text_cell(row, 0), text_cell(row, 1)}, integer_cell(row, 2)};
                             });
    if (!read) return std::unexpected(read.error());
    return binding;
}

PersistResult<std::optional<Claim>> read_claim(Driver& driver) {
    std::optional<Claim> claim;
    auto read = driver.query("SELECT actor, writes FROM planner_claim.device_claim WHERE slot=1", {},
                             [&](const SqlRow& row) { claim = Claim{text_cell(row, 0), integer_cell(row, 1)}; });
    if (!read) return std::unexpected(read.error());
    return claim;
}

// Attaches the claim file as "planner_claim" with its table. A claim that
// cannot be read is made anew: it is only evidence, and every write counts
// in it.
PersistResult<void> attach_claim(Driver& driver, const std::filesystem::path& database) {
    const std::filesystem::path claim = database.string() + std::string(claim_suffix);
    auto attach = [&]() -> PersistResult<void> {
        auto attached = driver.execute("ATTACH DATABASE ? AS planner_claim", {SqlValue::text(claim.string())});
        if (!attached) return std::unexpected(attached.error());
        return driver.execute_batch(
            "PRAGMA planner_claim.journal_mode=WAL;\n"
            "CREATE TABLE IF NOT EXISTS planner_claim.device_claim (\n"
            "  slot INTEGER PRIMARY KEY CHECK(slot=1), actor TEXT NOT NULL, writes INTEGER NOT NULL);\n"
            "SELECT count(*) FROM planner_claim.device_claim;");
    };
    if (auto attached = attach(); attached) return attached;
    (void)driver.execute("DETACH DATABASE planner_claim", {});
    for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        std::filesystem::remove(claim.string() + std::string(suffix), ignored);
    }
    return attach();
}

// Every write of a document counts in the database and in the claim alike
// (a trigger names its tables unqualified: the names are unique).
constexpr std::string_view count_writes_batch = R"(
CREATE TEMP TRIGGER IF NOT EXISTS planner_document_inserted AFTER INSERT ON main.planner_document BEGIN
  UPDATE planner_binding SET writes=writes+1;
  UPDATE device_claim SET writes=writes+1;
END;
CREATE TEMP TRIGGER IF NOT EXISTS planner_document_updated AFTER UPDATE ON main.planner_document BEGIN
  UPDATE planner_binding SET writes=writes+1;
  UPDATE device_claim SET writes=writes+1;
END;
)";

bool is_same_place(const std::optional<Binding>& binding, const std::optional<Claim>& claim, const Seat& seat,
                   std::string_view actor) {
    if (!binding) return true;
    if (binding->seat.machine != seat.machine || binding->seat.file != seat.file) return false;
    return !claim || (claim->actor == actor && claim->writes <= binding->writes);
}

} // namespace

namespace detail {

PersistResult<std::string> claim_device(Driver& driver, const std::filesystem::path& database, std::string actor) {
    auto seat = current_seat(database);
    if (!seat) return std::unexpected(seat.error());
    if (auto attached = attach_claim(driver, database); !attached) return std::unexpected(attached.error());
    return immediate_transaction<std::string>(driver, [&]() -> PersistResult<std::string> {
        auto binding = read_binding(driver);
        if (!binding) return std::unexpected(binding.error());
        auto claim = read_claim(driver);
        if (!claim) return std::unexpected(claim.error());
        if (!is_same_place(*binding, *claim, *seat, actor)) {
            auto fresh = query_one_text(driver, "SELECT lower(hex(randomblob(16)))", {});
            if (!fresh) return std::unexpected(fresh.error());
            if (!*fresh) return store_error(StoreError::Identity);
            actor = std::move(**fresh);
            auto replaced = driver.execute("UPDATE planner_device SET actor=? WHERE slot=1", {SqlValue::text(actor)});
            if (!replaced) return std::unexpected(replaced.error());
            kuv::log::info("ostrel", "the database was copied or restored; it writes as a new device from now on");
        }
        std::int64_t writes = *binding ? (*binding)->writes : 0;
        if (*claim) writes = std::max(writes, (*claim)->writes);
        if (!*binding || (*binding)->seat.machine != seat->machine || (*binding)->seat.file != seat->file ||
            (*binding)->writes != writes) {
            auto recorded = driver.execute("INSERT OR REPLACE INTO planner_binding VALUES(1,?,?,?)",
                                           {SqlValue::text(seat->machine), SqlValue::text(seat->file),
                                            SqlValue::integer(writes)});
            if (!recorded) return std::unexpected(recorded.error());
        }
        if (!*claim || (*claim)->actor != actor || (*claim)->writes != writes) {
            auto claimed = driver.execute("INSERT OR REPLACE INTO planner_claim.device_claim VALUES(1,?,?)",
                                          {SqlValue::text(actor), SqlValue::integer(writes)});
            if (!claimed) return std::unexpected(claimed.error());
        }
        if (auto counting = driver.execute_batch(count_writes_batch); !counting) return std::unexpected(counting.error());
        return actor;
    });
}

} // namespace detail

} // namespace ostrel
