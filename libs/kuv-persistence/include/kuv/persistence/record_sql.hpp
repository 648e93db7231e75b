// The SQL text built for model records: quoted names, the qualified table,
// the upsert that stores whole records, the key condition of the reload and
// the table that a built statement writes to.
//
//   upsert_statement(task, 2)
//   // INSERT INTO "task" ("id", "title") VALUES (?, ?), (?, ?)
//   //   ON CONFLICT("id") DO UPDATE SET "title" = excluded."title"
#pragma once

#include <kuv/persistence/model_registration.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kuv::persistence {

// Parameters one combined statement binds at most.
inline constexpr std::size_t statement_parameter_limit = 900;
// Keys one reload statement reads at most.
inline constexpr std::size_t reload_chunk_size = 450;

// The name of one quoted identifier at the start of the text.
std::optional<std::string> parse_quoted_identifier(std::string_view text);

std::string column_list(std::span<const std::string> names);
// The select list of a reload: NULL in place of each deferred column.
std::string read_column_list(const ModelRegistration& model);
std::string qualified_table(const ModelRegistration& model);
std::string qualified_name(const std::optional<std::string>& schema, std::string_view table);
std::string placeholders(std::size_t count);
std::string upsert_statement(const ModelRegistration& model, std::size_t rows);
// Rows per upsert so that a statement stays within the parameter limit.
std::size_t rows_per_upsert(const ModelRegistration& model);

// Builds the condition that selects a list of records of one model.
using KeyPredicate = std::function<SqlCondition(std::span<const model::KeyHandle>)>;
KeyPredicate key_predicate(const ModelRegistration& model);

// The reload statements for the keys, one per chunk of at most 450 keys.
std::vector<SqlStatement> reload_statements(const ModelRegistration& model, std::span<const model::KeyHandle> keys);

// The table a statement built by this layer writes to; none for another verb
// or an unquoted name.
std::optional<std::string> statement_target(std::string_view sql);

} // namespace kuv::persistence
