// The SQL operations on one database connection. Every statement binds its
// values as positional parameters; callers pair begin/commit/rollback.
#pragma once

#include <kuv/persistence/sql_value.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence {

using SqlParams = std::vector<SqlValue>;
using RowFn = std::function<void(const SqlRow&)>;
using NamedRowFn = std::function<void(const std::vector<std::string>& columns, const SqlRow&)>;

class Driver {
public:
    virtual ~Driver() = default;

    // Runs one statement that returns no rows; the number of rows it changed.
    virtual PersistResult<std::uint64_t> execute(std::string_view sql, const SqlParams& params) = 0;
    // Runs one statement and hands each row to `row`, in SQLite's order.
    virtual PersistResult<void> query(std::string_view sql, const SqlParams& params, const RowFn& row) = 0;
    virtual PersistResult<void> begin() = 0;
    virtual PersistResult<void> commit() = 0;
    virtual PersistResult<void> rollback() = 0;
    // Runs every statement of the text in order, without parameters.
    virtual PersistResult<void> execute_batch(std::string_view sql) = 0;
    // Like query, but prepared afresh and with the column names.
    virtual PersistResult<void> query_uncached(std::string_view sql, const SqlParams& params, const NamedRowFn& row) = 0;
};

} // namespace kuv::persistence
