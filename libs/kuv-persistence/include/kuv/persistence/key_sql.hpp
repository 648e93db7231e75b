// The SQL form of model keys: how a key handle is bound as a parameter and
// read back from a result cell.
//
// Keys themselves live in kuv-model with the change feed, which the model
// layer shares across threads; their SQL form lives here beside SqlValue, so
// kuv-model needs no SQL.
#pragma once

#include <kuv/model/key.hpp>
#include <kuv/persistence/sql_value.hpp>

#include <optional>

namespace kuv::persistence {

// INTEGER for an integer key, a 16-byte big-endian BLOB for a UUID, TEXT for
// a text; NULL for a pair (which has no SQL form) or an unknown handle.
SqlValue key_to_sql(model::KeyHandle handle);

// The handle of the key a cell holds (a text is interned); none for NULL,
// REAL, a negative INTEGER or a BLOB that is not 16 bytes long.
std::optional<model::KeyHandle> key_from_sql(const SqlValue& cell);

} // namespace kuv::persistence
