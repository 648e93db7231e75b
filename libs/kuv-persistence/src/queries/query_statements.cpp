/*
 * Assembles complete SELECT statements for a query: a row count, an ordered key list, and a
 * fallback that leaves case-insensitive tests to be done in memory. Each builder calls start(),
 * compiles the predicate through a context tied to that Start, and moves the parameters out last.
 * Values must be pushed in the order of their placeholders in the final text, which is why a rank
 * join binds its query before the predicate is compiled.
 */
#include <kuv/persistence/queries/query_statements.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace kuv::persistence {

namespace {

// What every builder starts from: the quoted key, the table and a fresh
// parameter list and alias counter.
struct Start {
    std::string key;
    std::string table;
    SqlParams params;
    std::uint64_t counter = 0;

    // The context writes into this object's params, so the Start must stay alive and in place
    // until compiling is done. The table name doubles as the alias of the main table.
    CompileContext context(std::string_view model, const ModelCatalog& catalog, bool rank_joined = false) {
        return CompileContext{std::string(model), table, key, catalog, rank_joined, params, counter};
    }
};

QueryResult<Start> start(std::string_view model, const ModelCatalog& catalog) {
    auto key = catalog.key_column(model);
    // A model without a known key stops here, before the catalog's fallback table name could be
    // used.
    if (!key) return query_fail(QueryError::Kind::UnwiredRelation);
    return Start{quote_ident(*key), catalog.table_name(model), {}, 0};
}

std::string order_by(const Start& start, const std::vector<SortTerm>& sort, bool with_rank) {
    std::vector<std::string> terms;
    for (const auto& term : sort) {
        if (term.rank) {
            // Rank terms need the kuv_rank join; without it they are skipped, as the alias would
            // not exist.
            if (with_rank) terms.emplace_back("kuv_rank.rank");
        } else {
            terms.push_back(fmt::format("{}.{} {}", start.table, quote_ident(term.column), term.ascending ? "ASC" : "DESC"));
        }
    }
    // The key comes last as a tie-breaker, so rows with equal sort values keep a fixed order from
    // one run to the next.
    terms.push_back(fmt::format("{}.{} ASC", start.table, start.key));
    return fmt::format(" ORDER BY {}", fmt::join(terms, ", "));
}

} // namespace

QueryResult<SqlStatement> count_statement(std::string_view model, const Query& query, const ModelCatalog& catalog) {
    auto begun = start(model, catalog);
    if (!begun) return std::unexpected(begun.error());
    auto context = begun->context(model, catalog);
    auto where = compile(query.predicate, context);
    if (!where) return std::unexpected(where.error());
    std::string sql = "SELECT COUNT(*) FROM " + begun->table;
    if (*where != "1") sql += " WHERE " + *where;
    return SqlStatement{std::move(sql), std::move(begun->params)};
}

QueryResult<SqlStatement> key_statement(std::string_view model, const Query& query, const ModelCatalog& catalog) {
    auto begun = start(model, catalog);
    if (!begun) return std::unexpected(begun.error());
    const bool ranked = std::ranges::any_of(query.sort, &SortTerm::rank);
    std::string from = begun->table;
    if (ranked) {
        auto full_text = catalog.full_text(model);
        auto match = match_query(query.predicate);
        // Sorting by rank takes both a full-text table and a query to match; one without the other
        // gives nothing to rank by.
        if (!full_text || !match) return query_fail(QueryError::Kind::MissingFullText);
        // Pushed before compile() because the join's placeholder stands ahead of those in WHERE.
        begun->params.push_back(SqlValue::text(*match));
        from = fmt::format("{} JOIN {} AS kuv_rank ON kuv_rank.{} = {}.{} AND kuv_rank.{} MATCH ?", begun->table,
                           full_text->table, catalog.full_text_key(model), begun->table, begun->key, full_text->match_name);
    }
    auto context = begun->context(model, catalog, ranked);
    auto where = compile(query.predicate, context);
    if (!where) return std::unexpected(where.error());
    std::string sql = fmt::format("SELECT {}.{} FROM {}", begun->table, begun->key, from);
    if (*where != "1") sql += " WHERE " + *where;
    sql += order_by(*begun, query.sort, true);
    if (query.limit) sql += fmt::format(" LIMIT {}", *query.limit);
    return SqlStatement{std::move(sql), std::move(begun->params)};
}

QueryResult<FallbackStatement> fallback_statement(std::string_view model, const Query& query, const ModelCatalog& catalog) {
    auto begun = start(model, catalog);
    if (!begun) return std::unexpected(begun.error());
    // Relation tests cannot be worked out from a single fetched row, and a folded test cannot run
    // in SQL here, so the combination is refused.
    if (has_relation(query.predicate) && needs_fold(query.predicate)) {
        return query_fail(QueryError::Kind::FoldWithRelation);
    }
    auto context = begun->context(model, catalog);
    std::vector<std::string> conditions;
    for (const Predicate* conjunct : conjuncts(query.predicate)) {
        // Leaving out a folded conjunct can only widen the result. For a folded name test and age
        // > 3, only `age > ?` reaches WHERE, and the name test remains for evaluate().
        if (needs_fold(*conjunct)) continue;
        auto text = compile(*conjunct, context);
        if (!text) return std::unexpected(text.error());
        if (*text != "1") conditions.push_back(std::move(*text));
    }
    // Covers the whole predicate, not just the skipped conjuncts, so each column test finds its
    // cell when the row is evaluated. Sort columns are added once.
    std::vector<std::string> fetched = needed_columns(query.predicate);
    for (const auto& term : query.sort) {
        if (!term.rank && std::ranges::find(fetched, term.column) == fetched.end()) fetched.push_back(term.column);
    }
    std::string select = fmt::format("{}.{}", begun->table, begun->key);
    for (const auto& column : fetched) select += fmt::format(", {}.{}", begun->table, quote_ident(column));
    std::string sql = fmt::format("SELECT {} FROM {}", select, begun->table);
    if (!conditions.empty()) sql += fmt::format(" WHERE {}", fmt::join(conditions, " AND "));
    // No LIMIT is written even if the query has one: rows may still be dropped in memory, and
    // cutting off earlier could lose matches further down.
    sql += order_by(*begun, query.sort, false);
    return FallbackStatement{{std::move(sql), std::move(begun->params)}, std::move(fetched)};
}

} // namespace kuv::persistence
