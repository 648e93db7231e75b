// What the container knows of one declared model type: its table and
// columns, and the operations of the model layer that holds its records.
#pragma once

#include <kuv/model/key.hpp>
#include <kuv/persistence/driver.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kuv::persistence {

// A condition text and its parameters in placeholder order.
struct SqlCondition {
    std::string text;
    SqlParams params;
};

// One statement with its parameters.
struct SqlStatement {
    std::string sql;
    SqlParams params;
    friend bool operator==(const SqlStatement&, const SqlStatement&) = default;
};

struct SpatialDeclaration {
    std::string latitude;
    std::string longitude;
};

// A value of a deferred column that the record memo keeps after a commit.
struct DeferredValue {
    model::KeyHandle record = 0;
    std::string column;
    SqlValue value;
    std::size_t size = 0; // bytes
};

struct ModelRegistration {
    std::string name;  // the model's name in predicates, relations and change lists
    std::string table; // unquoted
    std::optional<std::string> schema;
    std::vector<std::string> key_columns; // at least one
    std::vector<std::string> columns;     // the key columns among them
    std::vector<std::string> fields;      // field i is stored in column i
    std::vector<bool> deferred;           // by column position; missing means not deferred
    bool full_text = false;               // a "{table}_fts" side table exists
    std::optional<SpatialDeclaration> spatial;
    std::string full_text_key = "rowid";

    // The model layer's side.
    std::function<SqlCondition(model::KeyHandle)> key_clause;
    std::function<std::vector<model::KeyHandle>()> loaded_keys;
    // Applies freshly read rows (select-list order); whether a held record changed.
    std::function<PersistResult<bool>(const std::vector<std::vector<SqlValue>>&)> apply_rows;
    std::function<std::vector<std::pair<model::KeyHandle, std::vector<SqlValue>>>()> stored_rows;
    std::function<std::optional<std::vector<SqlValue>>(model::KeyHandle)> record_values;
    std::function<std::vector<DeferredValue>(const std::vector<model::KeyHandle>&)> deferred_values;
    std::function<std::uint64_t()> held_count;
    std::function<std::uint64_t(const std::vector<model::KeyHandle>&, std::uint64_t)> evict;
    std::function<bool(model::KeyHandle)> holds;

    [[nodiscard]] bool is_deferred(std::size_t column) const { return column < deferred.size() && deferred[column]; }
    [[nodiscard]] bool has_deferred() const;
};

// Model type identifiers: the interned handle of the model's name.
model::KeyHandle model_type(std::string_view name);

using ModelRegistry = std::map<model::KeyHandle, ModelRegistration>;

} // namespace kuv::persistence
