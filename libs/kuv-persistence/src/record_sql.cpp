/*
 * Builds the SQL text and parameters with which registered models are written and read back, and
 * picks the target table out of statement text. A ModelRegistration supplies the table, columns,
 * key columns and deferred flags, and identifiers pass through quote_ident. Writes go through
 * upsert_statement, with rows_per_upsert limiting the rows in one statement. Reloads go through
 * reload_statements, which joins a key predicate to a column list that leaves deferred columns
 * unread.
 */
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace kuv::persistence {

bool ModelRegistration::has_deferred() const { return std::ranges::find(deferred, true) != deferred.end(); }

model::KeyHandle model_type(std::string_view name) { return model::intern(model::Key::text(std::string(name))); }

// Reads the quoted identifier at the start of the text and ignores what follows its closing quote.
// A doubled quote stands for one, so "a""b" SET yields a"b. Text that does not open with a quote,
// or never closes it, gives nullopt.
std::optional<std::string> parse_quoted_identifier(std::string_view text) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    std::string name;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            name += '"';
            ++i;
        } else {
            return name;
        }
    }
    return std::nullopt;
}

std::string column_list(std::span<const std::string> names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += quote_ident(name);
    }
    return out;
}

std::string read_column_list(const ModelRegistration& model) {
    std::string out;
    for (std::size_t i = 0; i < model.columns.size(); ++i) {
        if (i > 0) out += ", ";
        // A deferred column is selected as NULL instead of being left out, so every cell keeps the
        // position of its column in the model.
        out += model.is_deferred(i) ? "NULL" : quote_ident(model.columns[i]);
    }
    return out;
}

std::string qualified_name(const std::optional<std::string>& schema, std::string_view table) {
    if (schema) return quote_ident(*schema) + "." + quote_ident(table);
    return quote_ident(table);
}

std::string qualified_table(const ModelRegistration& model) { return qualified_name(model.schema, model.table); }

std::string placeholders(std::size_t count) {
    std::string out;
    // A count of 3 gives ?, ?, ? and a count of 0 gives empty text.
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
    return out;
}

// Two rows of a table t with columns id and body, keyed by id, become INSERT INTO "t" ("id",
// "body") VALUES (?, ?), (?, ?) ON CONFLICT("id") DO UPDATE SET "body" = excluded."body".
// Parameters must therefore follow row by row in column order. A row count of 0 is treated as 1.
std::string upsert_statement(const ModelRegistration& model, std::size_t rows) {
    const std::string row = fmt::format("({})", placeholders(model.columns.size()));
    std::vector<std::string> values(std::max<std::size_t>(rows, 1), row);
    std::vector<std::string> assignments;
    for (std::size_t i = 0; i < model.columns.size(); ++i) {
        const std::string& column = model.columns[i];
        if (std::ranges::find(model.key_columns, column) != model.key_columns.end()) continue;
        const std::string quoted = quote_ident(column);
        // A NULL written to a deferred column keeps the stored value, so saving a record whose
        // deferred value was not read does not wipe it. The same rule means this statement cannot
        // set such a column of an existing row to NULL.
        assignments.push_back(model.is_deferred(i) ? fmt::format("{0} = COALESCE(excluded.{0}, {0})", quoted)
                                                   : fmt::format("{0} = excluded.{0}", quoted));
    }
    const std::string action =
        assignments.empty() ? "DO NOTHING" : fmt::format("DO UPDATE SET {}", fmt::join(assignments, ", "));
    return fmt::format("INSERT INTO {} ({}) VALUES {} ON CONFLICT({}) {}", qualified_table(model),
                       column_list(model.columns), fmt::join(values, ", "), column_list(model.key_columns), action);
}

std::size_t rows_per_upsert(const ModelRegistration& model) {
    // Each row uses one parameter per column. The inner max avoids a division by zero, and the
    // outer one allows one row even when the columns outnumber the limit.
    return std::max<std::size_t>(1, statement_parameter_limit / std::max<std::size_t>(1, model.columns.size()));
}

KeyPredicate key_predicate(const ModelRegistration& model) {
    if (model.key_columns.size() == 1) {
        // The quoted column is captured by value, so the predicate does not depend on the model
        // staying alive.
        return [column = quote_ident(model.key_columns.front())](std::span<const model::KeyHandle> keys) {
            SqlCondition condition{fmt::format("{} IN ({})", column, placeholders(keys.size())), {}};
            for (auto key : keys) condition.params.push_back(key_to_sql(key));
            return condition;
        };
    }
    return [clause = model.key_clause](std::span<const model::KeyHandle> keys) {
        SqlCondition condition;
        for (auto key : keys) {
            // A key of several columns needs its own clause. The clauses are joined with OR, each
            // in parentheses so its inner ANDs stay together, and parameters are appended in the
            // same order as the text.
            SqlCondition one = clause(key);
            if (!condition.text.empty()) condition.text += " OR ";
            condition.text += "(" + one.text + ")";
            std::ranges::move(one.params, std::back_inserter(condition.params));
        }
        return condition;
    };
}

std::vector<SqlStatement> reload_statements(const ModelRegistration& model, std::span<const model::KeyHandle> keys) {
    const KeyPredicate predicate = key_predicate(model);
    std::vector<SqlStatement> statements;
    // Keys are split into chunks of at most reload_chunk_size to bound the length and parameter
    // count of one statement. The last chunk takes what is left, and no keys give no statements.
    for (std::size_t start = 0; start < keys.size(); start += reload_chunk_size) {
        SqlCondition condition = predicate(keys.subspan(start, std::min(reload_chunk_size, keys.size() - start)));
        statements.push_back({fmt::format("SELECT {} FROM {} WHERE {}", read_column_list(model), qualified_table(model),
                                          condition.text),
                              std::move(condition.params)});
    }
    return statements;
}

std::optional<std::string> statement_target(std::string_view sql) {
    // The match is exact in case and spacing and needs a quoted name after the verb: UPDATE "note"
    // SET gives note, while UPDATE note SET gives nullopt.
    for (std::string_view verb : {"INSERT INTO ", "INSERT OR REPLACE INTO ", "UPDATE ", "DELETE FROM "}) {
        if (sql.starts_with(verb)) return parse_quoted_identifier(sql.substr(verb.size()));
    }
    return std::nullopt;
}

} // namespace kuv::persistence
