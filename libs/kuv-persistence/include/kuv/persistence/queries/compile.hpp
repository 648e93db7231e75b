// Compiles a predicate to one SQL boolean expression with positional
// parameters, for a model's table referenced under an alias. Relation tests
// become correlated subqueries under the aliases kuv_r{n} and kuv_j{n}.
#pragma once

#include <kuv/persistence/error.hpp>
#include <kuv/persistence/queries/catalog.hpp>
#include <kuv/persistence/queries/predicate.hpp>

#include <expected>

namespace kuv::persistence {

struct QueryError {
    enum class Kind : std::uint8_t { FoldUnavailable, FoldWithRelation, UnwiredRelation, MissingFullText };
    Kind kind = Kind::FoldUnavailable;
    std::string model; // of UnwiredRelation
    std::string field;

    [[nodiscard]] std::string text() const;
    // kind Unsupported with the text as its message
    [[nodiscard]] PersistenceError to_persistence_error() const;
    friend bool operator==(const QueryError&, const QueryError&) = default;
};

template <class T>
using QueryResult = std::expected<T, QueryError>;

inline std::unexpected<QueryError> query_fail(QueryError::Kind kind, std::string model = {}, std::string field = {}) {
    return std::unexpected(QueryError{kind, std::move(model), std::move(field)});
}

struct CompileContext {
    std::string model;
    std::string alias; // qualifies every column
    std::string key;   // quoted
    const ModelCatalog& catalog;
    bool rank_joined = false;
    SqlParams& params;
    std::uint64_t& alias_counter;
};

QueryResult<std::string> compile(const Predicate& predicate, CompileContext& context);

} // namespace kuv::persistence
