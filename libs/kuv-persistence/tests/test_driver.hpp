// An open in-memory or file connection for the driver tests.
#pragma once

#include <kuv/persistence/connection.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence::fixtures {

// A failed open is recorded as a test failure but does not end the test; the caller gets null and
// must check it before use.
inline std::unique_ptr<Driver> open_or_fail(ContainerOptions options) {
    auto driver = open_connection(std::move(options));
    if (!driver) ADD_FAILURE() << driver.error().to_string();
    return driver ? std::move(*driver) : nullptr;
}

// Every row's cells, in order.
inline std::vector<std::vector<SqlValue>> rows_of(Driver& driver, std::string_view sql, const SqlParams& params = {}) {
    std::vector<std::vector<SqlValue>> rows;
    auto ran = driver.query(sql, params, [&](const SqlRow& row) {
        std::vector<SqlValue> cells;
        for (std::size_t i = 0; i < row.len(); ++i) cells.push_back(row.get(i));
        rows.push_back(std::move(cells));
    });
    // Rows collected before an error are still returned, so a caller may see a partial list beside
    // the recorded failure.
    if (!ran) ADD_FAILURE() << ran.error().to_string();
    return rows;
}

// Needs exactly one row with at least one cell, and ignores further cells. Otherwise it records a
// failure and returns a default value, so the test goes on.
inline SqlValue single(Driver& driver, std::string_view sql, const SqlParams& params = {}) {
    auto rows = rows_of(driver, sql, params);
    if (rows.size() != 1 || rows[0].empty()) {
        ADD_FAILURE() << "expected one row from " << sql;
        return {};
    }
    return rows[0][0];
}

} // namespace kuv::persistence::fixtures
