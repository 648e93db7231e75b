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
//   and the file (device and inode) it was last opened as, and counts the
//   database's writes. A copy opened on another machine, or as another file
//   on this one, differs in where.
// - The claim file beside the database (claim_file.hpp) counts the same
//   writes. A restored older copy, even one copied over the same file and so
//   keeping its inode, counts fewer writes than the claim that stayed behind.
//
// When either disagrees the database takes a new actor before its first
// write. The old actor's entries stay in the registers as they are, and the
// new one counts above every counter it sees, so the merge keeps every
// write. A new actor is always safe; keeping one is safe only on these
// proofs, so a claim naming another actor, or one whose count may have been
// lost with the system, takes a new one. A claim that is missing or cannot
// be read proves nothing either way and is written anew: the binding still
// tells a copy by where it lives. A database of an earlier build, without a
// binding, keeps its actor: there is nothing yet to tell a copy by.
#include "store_private.hpp"
#include "store/claim_file.hpp"

#include <kuv/base/log.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sys/stat.h>

namespace ostrel {

namespace {

using namespace kuv::persistence;
using detail::Claim;
using detail::current_boot;

struct Seat {
    std::string machine; // the machine id; empty where the system has none
    std::string file;    // "device:inode" of the database file
};

struct Binding {
    Seat seat;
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

// Every write of a document counts in the database, and the count reaches
// the claim before the write commits (a trigger names its table
// unqualified: the name is unique).
constexpr std::string_view count_writes_batch = R"(
CREATE TEMP TRIGGER IF NOT EXISTS planner_document_inserted AFTER INSERT ON main.planner_document BEGIN
  UPDATE planner_binding SET writes=planner_counted(writes+1);
END;
CREATE TEMP TRIGGER IF NOT EXISTS planner_document_updated AFTER UPDATE ON main.planner_document BEGIN
  UPDATE planner_binding SET writes=planner_counted(writes+1);
END;
)";

bool is_same_place(const std::optional<Binding>& binding, const std::optional<Claim>& claim, const Seat& seat,
                   std::string_view actor) {
    if (!binding) return true;
    if (binding->seat.machine != seat.machine || binding->seat.file != seat.file) return false;
    if (!claim) return true;
    const bool count_may_be_lost = claim->open && claim->boot != current_boot();
    return claim->actor == actor && claim->writes <= binding->writes && !count_may_be_lost;
}

} // namespace

namespace detail {

PersistResult<std::string> claim_device(Driver& driver, const std::filesystem::path& database, ClaimFile& claim_file,
                                        std::string actor) {
    auto seat = current_seat(database);
    if (!seat) return std::unexpected(seat.error());
    const std::optional<Claim> claim = claim_file.read();
    return immediate_transaction<std::string>(driver, [&]() -> PersistResult<std::string> {
        auto binding = read_binding(driver);
        if (!binding) return std::unexpected(binding.error());
        if (!is_same_place(*binding, claim, *seat, actor)) {
            auto fresh = query_one_text(driver, "SELECT lower(hex(randomblob(16)))", {});
            if (!fresh) return std::unexpected(fresh.error());
            if (!*fresh) return store_error(StoreError::Identity);
            actor = std::move(**fresh);
            auto replaced = driver.execute("UPDATE planner_device SET actor=? WHERE slot=1", {SqlValue::text(actor)});
            if (!replaced) return std::unexpected(replaced.error());
            kuv::log::info("ostrel", "the database was copied or restored; it writes as a new device from now on");
        }
        std::int64_t writes = *binding ? (*binding)->writes : 0;
        if (claim) writes = std::max(writes, claim->writes);
        if (!*binding || (*binding)->seat.machine != seat->machine || (*binding)->seat.file != seat->file ||
            (*binding)->writes != writes) {
            auto recorded = driver.execute("INSERT OR REPLACE INTO planner_binding VALUES(1,?,?,?)",
                                           {SqlValue::text(seat->machine), SqlValue::text(seat->file),
                                            SqlValue::integer(writes)});
            if (!recorded) return std::unexpected(recorded.error());
        }
        if (auto taken = claim_file.take(actor, writes); !taken) return std::unexpected(taken.error());
        if (auto counting = driver.execute_batch(count_writes_batch); !counting) return std::unexpected(counting.error());
        return actor;
    });
}

} // namespace detail

} // namespace ostrel
