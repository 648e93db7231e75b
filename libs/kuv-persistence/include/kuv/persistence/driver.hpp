// The SQL operations on one database connection. Every statement binds its
// values as positional parameters; callers pair begin/commit/rollback.
#pragma once

#include <kuv/persistence/sql_value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence {

using SqlParams = std::vector<SqlValue>;
using RowFn = std::function<void(const SqlRow&)>;
using NamedRowFn = std::function<void(const std::vector<std::string>& columns, const SqlRow&)>;

// One state of the main database's content as a connection sees it. Every
// change, committed through this connection or another, gives a new stamp;
// stamps of two connections never compare equal. Changes by another
// connection show only once a transaction has begun, so compare stamps read
// inside transactions, or read after this connection's own commit.
struct ContentStamp {
    std::uint64_t connection = 0;
    // A 32-bit counter: equal stamps could only hide 2^32 changes.
    std::uint32_t version = 0;

    friend bool operator==(const ContentStamp&, const ContentStamp&) = default;
};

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
    // The main database's stamp; none when the connection cannot tell.
    virtual std::optional<ContentStamp> content_stamp() = 0;
};

} // namespace kuv::persistence
