// Typed reads of result cells and the row callbacks that the model layer
// hands to Driver::query. Each read takes cell 0; with several rows the last
// row decides.
#pragma once

#include <kuv/model/key.hpp>
#include <kuv/persistence/driver.hpp>

#include <optional>

namespace kuv::persistence {

// An Int cell, or a Decode error "expected INTEGER, found {}".
PersistResult<std::int64_t> read_count(const SqlRow& row);
// An Int cell, or none.
std::optional<std::int64_t> read_data_version(const SqlRow& row);
// The low 32 bits of an Int cell, 0 for anything else.
std::uint32_t read_version(const SqlRow& row);
// An Int (widened) or Real cell, or none.
std::optional<double> read_position(const SqlRow& row);

// Every cell of the row, in select-list order.
std::vector<SqlValue> row_cells(const SqlRow& row);

// Row callbacks that collect into the caller's list.
RowFn collect_rows(std::vector<std::vector<SqlValue>>& rows);
// Cell 0 as a record key; rows whose cell 0 is no key are skipped.
RowFn collect_keys(std::vector<model::KeyHandle>& keys);

} // namespace kuv::persistence
