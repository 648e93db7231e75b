/*
 * Keeps a database's write count in a one-line file beside it, in step with SQLite's commits.
 * Opening the store reads the old claim and then takes the file; from then on planner_counted
 * notes each new count in memory, the commit hook writes it out and the rollback hook drops it.
 * The two counts, noted and written, are what the hooks work from, and the destructor leaves the
 * line marked shut.
 */
#include "store/claim_file.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ostrel::detail {

namespace {

using namespace kuv::persistence;

constexpr std::string_view claim_tag = "ostrel-claim 1";

// One line of fixed width for a given actor and boot, so each rewrite
// covers the one before it whole.
std::string claim_line(const std::string& actor, std::int64_t writes, const std::string& boot, bool open) {
    // Twenty digits hold any 64-bit count, so 42 becomes 00000000000000000042, and "open" and
    // "shut" are equally long. An empty boot becomes "-" because parsing splits on whitespace and
    // would otherwise take the state for the boot.
    return fmt::format("{} {} {:020} {} {}\n", claim_tag, actor, writes, boot.empty() ? "-" : boot,
                       open ? "open" : "shut");
}

std::optional<Claim> parse_claim(const std::string& text) {
    if (!text.starts_with(claim_tag)) return std::nullopt;
    std::istringstream fields(text.substr(claim_tag.size()));
    Claim claim;
    std::string writes, boot, state;
    if (!(fields >> claim.actor >> writes >> boot >> state)) return std::nullopt;
    auto [end, error] = std::from_chars(writes.data(), writes.data() + writes.size(), claim.writes);
    // The number must fill its whole field: "12x" stops at the x and the claim is refused.
    if (error != std::errc() || end != writes.data() + writes.size()) return std::nullopt;
    if (state != "open" && state != "shut") return std::nullopt;
    claim.boot = boot == "-" ? std::string() : boot;
    claim.open = state == "open";
    return claim;
}

bool write_whole(int descriptor, const std::string& line) {
    // Writing at offset 0 replaces the line in place, and a short write counts as failure.
    return ::pwrite(descriptor, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

void planner_counted(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& claim = **static_cast<std::shared_ptr<ClaimFile>*>(sqlite3_user_data(context));
    const std::int64_t writes = sqlite3_value_int64(arguments[0]);
    claim.count(writes);
    sqlite3_result_int64(context, writes);
}

} // namespace

std::string current_boot() {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    if (file && std::getline(file, id)) return id;
    return {};
}

ClaimFile::~ClaimFile() {
    // Without a descriptor the file was never taken, so whatever claim it holds stays untouched.
    if (m_descriptor < 0) return;
    (void)write(false);
    (void)::fsync(m_descriptor);
    ::close(m_descriptor);
}

std::optional<Claim> ClaimFile::read() const {
    std::ifstream file(m_path);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    return parse_claim(line);
}

PersistResult<void> ClaimFile::take(std::string actor, std::int64_t writes) {
    auto failed = [&] {
        return fail(PersistenceErrorKind::Driver, fmt::format("cannot write the device claim {}", m_path.string()));
    };
    if (m_descriptor < 0) {
        m_descriptor = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0) return failed();
    }
    m_actor = std::move(actor);
    m_boot = current_boot();
    // Equal counts mean nothing is pending, so the commit hook writes nothing until a new count
    // arrives.
    m_counted = m_written = writes;
    const std::string line = claim_line(m_actor, m_written, m_boot, true);
    // The truncation cuts off what a longer earlier line would leave behind, and the sync comes
    // last to cover both steps.
    if (!write_whole(m_descriptor, line) || ::ftruncate(m_descriptor, static_cast<off_t>(line.size())) != 0 ||
        ::fsync(m_descriptor) != 0) {
        return failed();
    }
    // The claim's name in its folder is made durable too, once.
    const int folder = ::open(m_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return {};
}

bool ClaimFile::write(bool open) const {
    return write_whole(m_descriptor, claim_line(m_actor, m_counted, m_boot, open));
}

bool ClaimFile::write_counted() {
    // A commit that counted no document write costs no file write.
    if (m_descriptor < 0 || m_counted == m_written) return true;
    if (!write(true)) return false;
    m_written = m_counted;
    return true;
}

void ClaimFile::attach(sqlite3* db, std::shared_ptr<ClaimFile> claim) {
    // The bare pointer is fetched before the move empties claim; the hooks use it, and the share
    // held by the registered function keeps it valid.
    ClaimFile* file = claim.get();
    auto* shared = new std::shared_ptr<ClaimFile>(std::move(claim));
    // The connection releases the claim when it closes, after its last commit.
    sqlite3_create_function_v2(db, "planner_counted", 1, SQLITE_UTF8, shared, planner_counted, nullptr, nullptr,
                               [](void* held) { delete static_cast<std::shared_ptr<ClaimFile>*>(held); });
    // A count that cannot reach the claim turns the commit into a rollback:
    // the database never counts more than the claim.
    sqlite3_commit_hook(db, [](void* file) { return static_cast<ClaimFile*>(file)->write_counted() ? 0 : 1; }, file);
    // With 41 in the file and 43 noted, a rollback returns the noted count to 41, matching the
    // database again.
    sqlite3_rollback_hook(db, [](void* file) {
        auto* claim = static_cast<ClaimFile*>(file);
        claim->m_counted = claim->m_written;
    }, file);
}

} // namespace ostrel::detail
