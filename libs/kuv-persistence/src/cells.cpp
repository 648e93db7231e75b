/*
 * Converts result rows into counts, versions, positions and keys. The single-value readers look
 * only at cell 0 and differ in how they answer an unexpected kind: an error, no value or zero. The
 * collectors return row callables that append to a list owned by the caller.
 */
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/key_sql.hpp>

#include <fmt/format.h>

namespace kuv::persistence {

PersistResult<std::int64_t> read_count(const SqlRow& row) {
    // Needs a name: as_int is deleted on temporaries, since its pointer would dangle.
    const SqlValue cell = row.get(0);
    if (auto value = cell.as_int()) return *value;
    return fail(PersistenceErrorKind::Decode, fmt::format("expected INTEGER, found {}", cell.debug()));
}

std::optional<std::int64_t> read_data_version(const SqlRow& row) {
    const SqlValue cell = row.get(0);
    if (auto value = cell.as_int()) return *value;
    return std::nullopt;
}

std::uint32_t read_version(const SqlRow& row) {
    // Null or a non-integer gives 0; larger values keep their low 32 bits, so 4294967297 becomes
    // 1.
    return static_cast<std::uint32_t>(read_data_version(row).value_or(0));
}

std::optional<double> read_position(const SqlRow& row) {
    const SqlValue cell = row.get(0);
    if (auto value = cell.as_int()) return static_cast<double>(*value);
    if (auto value = cell.as_real()) return *value;
    return std::nullopt;
}

std::vector<SqlValue> row_cells(const SqlRow& row) {
    std::vector<SqlValue> cells;
    cells.reserve(row.len());
    for (std::size_t i = 0; i < row.len(); ++i) cells.push_back(row.get(i));
    return cells;
}

RowFn collect_rows(std::vector<std::vector<SqlValue>>& rows) {
    // Captured by reference, so the list must outlive the callable.
    return [&rows](const SqlRow& row) { rows.push_back(row_cells(row)); };
}

RowFn collect_keys(std::vector<model::KeyHandle>& keys) {
    return [&keys](const SqlRow& row) {
        // Cells that are no valid key are skipped, so there may be fewer keys than rows.
        if (auto key = key_from_sql(row.get(0))) keys.push_back(*key);
    };
}

} // namespace kuv::persistence
