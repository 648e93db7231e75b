// The schema-version table and the migration stages that bring an older
// database up to this build's version, each in a transaction of its own.
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/container.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::persistence {

namespace {

constexpr std::string_view create_schema_table =
    "CREATE TABLE IF NOT EXISTS _kuv_schema (table_name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, "
    "version INTEGER NOT NULL)";
// The version of the whole database sits in one row under the name _db.
constexpr std::string_view read_version_sql = "SELECT version FROM _kuv_schema WHERE table_name = '_db'";
// The first call inserts the row, and later calls change only its version.
constexpr std::string_view record_version_sql =
    "INSERT INTO _kuv_schema (table_name, fingerprint, version) VALUES ('_db', '', ?) "
    "ON CONFLICT(table_name) DO UPDATE SET version = excluded.version";

PersistResult<std::uint32_t> read_database_version(Driver& driver) {
    // Stays 0 when the table has no _db row, so a database without a recorded version counts as
    // version 0.
    std::uint32_t version = 0;
    auto read = driver.query(read_version_sql, {}, [&](const SqlRow& row) { version = read_version(row); });
    if (!read) return std::unexpected(read.error());
    return version;
}

} // namespace

// Must run before migrate, whose first read fails if the table does not exist. Running it again
// does no harm.
PersistResult<void> ModelContainer::ensure_schema_table() {
    auto driver = m_driver.borrow();
    auto created = (*driver)->execute(create_schema_table, {});
    if (!created) return std::unexpected(created.error());
    return {};
}

// One transaction: the migration (when given), then the version record.
PersistResult<void> ModelContainer::run_stage(std::uint32_t version, OnceFn<PersistResult<void>(Driver&)>* migration) {
    auto borrowed = m_driver.borrow();
    Driver& driver = **borrowed;
    // If BEGIN fails there is no transaction of this stage to undo, so it returns without a
    // rollback.
    if (auto begun = driver.begin(); !begun) return begun;
    auto body = [&]() -> PersistResult<void> {
        if (migration) {
            // The call uses up the migration, so a stage cannot be run a second time from the same
            // list.
            if (auto migrated = std::move(*migration)(driver); !migrated) return migrated;
        }
        // The version is recorded in the same transaction as the migration, so the two are kept or
        // undone together.
        auto recorded = driver.execute(record_version_sql, {SqlValue::integer(version)});
        if (!recorded) return std::unexpected(recorded.error());
        return driver.commit();
    }();
    // Covers a failed migration, version record or commit. The rollback result is dropped so that
    // the first error reaches the caller.
    if (!body) (void)driver.rollback();
    return body;
}

// The highest target among the stages is taken as this build's version. Each stage commits on its
// own, so when one fails, those before it stay applied and the next attempt continues from there.
PersistResult<void> ModelContainer::migrate(std::vector<MigrationStage> stages) {
    std::uint32_t build_version = 0;
    for (const auto& stage : stages) build_version = std::max(build_version, stage.to);

    // The lambda ends this borrow of the driver before run_stage takes its own.
    PersistResult<std::uint32_t> database_version = [&] {
        auto driver = m_driver.borrow();
        return read_database_version(**driver);
    }();
    if (!database_version) return std::unexpected(database_version.error());
    if (build_version != 0 && *database_version > build_version) {
        return fail(PersistenceErrorKind::Schema,
                    fmt::format("database is at version {}, newer than this build's {} — refusing to open (an old "
                                "app writing a new schema is how data rots)",
                                *database_version, build_version));
    }

    // The loop below walks the chain once, so stages must be in order of their starting version.
    std::ranges::stable_sort(stages, {}, &MigrationStage::from);
    std::uint32_t current = *database_version;
    // At version 2 with stages 1→2, 2→3 and 3→4, the first is skipped as already done and the
    // other two run. A stage 1→3 is an error there, because it would reach past version 2 without
    // starting at it.
    for (auto& stage : stages) {
        if (stage.from == current) {
            if (auto ran = run_stage(stage.to, &stage.migrate); !ran) return ran;
            current = stage.to;
        } else if (stage.to > current) {
            return fail(PersistenceErrorKind::Schema,
                        fmt::format("migration stage {}→{} does not start at the database's version {}", stage.from,
                                    stage.to, current));
        }
    }
    if (build_version != 0 && current != build_version) return run_stage(build_version, nullptr);
    return {};
}

} // namespace kuv::persistence
