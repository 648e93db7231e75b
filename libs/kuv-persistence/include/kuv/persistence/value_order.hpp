// The in-memory comparisons of SQL values. Equality (operator== of SqlValue)
// is strict: same variant and equal payload, Int(1) differs from Real(1.0),
// NaN equals nothing. The ordering ranks storage classes first (Null,
// numbers, Text, Blob) and compares numbers by the IEEE 754 total order, so
// Int(1) and Real(1.0) order equal.
#pragma once

#include <kuv/persistence/sql_value.hpp>

#include <compare>
#include <span>

namespace kuv::persistence {

std::weak_ordering compare_values(const SqlValue& a, const SqlValue& b);

// Whether two parameter lists are the same: same length, pairwise equal.
bool same_values(std::span<const SqlValue> a, std::span<const SqlValue> b);

// Sorts ascending by the value ordering, as In and NotIn lists must be.
void sort_values(std::vector<SqlValue>& values);

} // namespace kuv::persistence
