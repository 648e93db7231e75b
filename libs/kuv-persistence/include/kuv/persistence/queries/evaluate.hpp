// Evaluates a predicate on one fetched row in memory, with SQL's
// three-valued treatment of NULL. Relation, raw and full-text tests cannot
// be evaluated here and count as true.
#pragma once

#include <kuv/persistence/queries/predicate.hpp>

#include <optional>
#include <span>

namespace kuv::persistence {

enum class Truth : std::uint8_t { False = 0, True = 1, Indeterminate = 2 };

// A fetched row: cell 0 is the key, cell i + 1 the fetched column i.
class RowLookup final {
public:
    RowLookup(std::span<const std::string> columns, std::span<const SqlValue> cells) : m_columns(columns), m_cells(cells) {}
    [[nodiscard]] const SqlValue* value(std::string_view column) const;

private:
    std::span<const std::string> m_columns;
    std::span<const SqlValue> m_cells;
};

Truth evaluate(const Predicate& predicate, model::KeyHandle key, const RowLookup& row);

} // namespace kuv::persistence
