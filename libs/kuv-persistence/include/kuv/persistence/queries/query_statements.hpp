// The statements of a model query: how many rows match, which keys match in
// which order, and the fallback that fetches the columns a case-folded test
// reads so that the rows can be filtered in memory.
#pragma once

#include <kuv/persistence/model_registration.hpp>
#include <kuv/persistence/queries/compile.hpp>

#include <optional>

namespace kuv::persistence {

struct SortTerm {
    std::string column;
    bool ascending = true;
    bool rank = false; // by full-text rank; column and direction ignored
};

struct Query {
    std::optional<std::uint64_t> limit;
    Predicate predicate = pred::always();
    std::vector<SortTerm> sort;
};

struct FallbackStatement {
    SqlStatement statement;
    std::vector<std::string> fetched_columns; // after the key, in select-list order
};

QueryResult<SqlStatement> count_statement(std::string_view model, const Query& query, const ModelCatalog& catalog);
QueryResult<SqlStatement> key_statement(std::string_view model, const Query& query, const ModelCatalog& catalog);
QueryResult<FallbackStatement> fallback_statement(std::string_view model, const Query& query, const ModelCatalog& catalog);

} // namespace kuv::persistence
