/*
 * Turns a predicate tree into the text of a SQL condition plus its bound values. compile() visits
 * the root with a Compiler, whose And, Or, Not and Related cases call compile() again for their
 * children. Text is returned upwards while values are appended to the parameter list in the
 * context, so children must be compiled in the order in which their question marks appear in the
 * text. The first error ends the walk and is passed up; values pushed before it stay in the list.
 */
#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/queries/compile.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <fmt/format.h>

namespace kuv::persistence {

std::string QueryError::text() const {
    switch (kind) {
    case Kind::FoldUnavailable:
    case Kind::FoldWithRelation: return "case-insensitive predicate needs the driver's kuv_fold function";
    case Kind::UnwiredRelation: return fmt::format("`{}.{}` is not a wired relation of this container", model, field);
    case Kind::MissingFullText: return "matches()/rank() needs a #[model(fts(…))] declaration";
    }
    return {};
}

PersistenceError QueryError::to_persistence_error() const { return {PersistenceErrorKind::Unsupported, text()}; }

namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "né" has
// three bytes, 6E C3 A9; A9 is skipped, which gives 2.
std::int64_t char_count(std::string_view text) {
    std::int64_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

class Compiler final {
public:
    explicit Compiler(CompileContext& context) : m_context(context) {}

    // The statement builders compare the finished text with "1" to leave out WHERE, so this exact
    // spelling matters.
    QueryResult<std::string> operator()(const pred::Always&) { return "1"; }

    QueryResult<std::string> operator()(const pred::Compare& node) {
        const std::string col = column(node.column);
        // In SQL `= NULL` and `<> NULL` yield NULL for each row, so null tests need their own
        // syntax and bind no value.
        if (node.value.is_null() && node.op == pred::Comparison::Eq) return col + " IS NULL";
        if (node.value.is_null() && node.op == pred::Comparison::Ne) return col + " IS NOT NULL";
        // Indexed by the numeric value of Comparison, so the order here must stay in step with
        // that enum.
        static constexpr std::string_view operators[] = {"=", "<>", "<", "<=", ">", ">="};
        m_context.params.push_back(node.value);
        return fmt::format("{} {} ?", col, operators[static_cast<int>(node.op)]);
    }

    QueryResult<std::string> operator()(const pred::Text& node) {
        const bool folded = node.test == pred::TextTest::ContainsFolded || node.test == pred::TextTest::StartsWithFolded;
        if (folded && !m_context.catalog.fold_available()) return query_fail(QueryError::Kind::FoldUnavailable);
        // Both sides have to be folded alike: the needle here in C++, the column by kuv_fold
        // inside the database.
        std::string needle = folded ? fold_case(node.needle) : node.needle;
        const std::string subject = folded ? "kuv_fold(" + column(node.column) + ")" : column(node.column);
        if (node.test == pred::TextTest::Contains || node.test == pred::TextTest::ContainsFolded) {
            m_context.params.push_back(SqlValue::text(std::move(needle)));
            return fmt::format("instr({}, ?) > 0", subject);
        }
        // substr counts characters of text, not bytes, hence char_count. The length is pushed
        // first because its placeholder comes first, and also because the next push moves the
        // needle away.
        m_context.params.push_back(SqlValue::integer(char_count(needle)));
        m_context.params.push_back(SqlValue::text(std::move(needle)));
        return fmt::format("substr({}, 1, ?) = ?", subject);
    }

    QueryResult<std::string> operator()(const pred::Between& node) {
        m_context.params.push_back(node.low);
        m_context.params.push_back(node.high);
        return column(node.column) + " BETWEEN ? AND ?";
    }

    QueryResult<std::string> operator()(const pred::In& node) {
        // Nothing is a member of an empty list. The negated form still leaves out null columns,
        // just as NOT IN does with a filled list.
        if (node.values.empty()) return node.negated ? column(node.column) + " IS NOT NULL" : "0";
        m_context.params.insert(m_context.params.end(), node.values.begin(), node.values.end());
        return fmt::format("{} {}IN ({})", column(node.column), node.negated ? "NOT " : "", placeholders(node.values.size()));
    }

    QueryResult<std::string> operator()(const pred::KeyIn& node) {
        if (node.keys.empty()) return "0";
        for (auto key : node.keys) m_context.params.push_back(key_to_sql(key));
        return fmt::format("{}.{} IN ({})", m_context.alias, m_context.key, placeholders(node.keys.size()));
    }

    QueryResult<std::string> operator()(const pred::Related& node);

    QueryResult<std::string> operator()(const pred::And& node) { return pair("AND", node.left, node.right); }
    QueryResult<std::string> operator()(const pred::Or& node) { return pair("OR", node.left, node.right); }

    QueryResult<std::string> operator()(const pred::Not& node) {
        auto inner = compile(*node.inner, m_context);
        if (!inner) return inner;
        return fmt::format("NOT ({})", *inner);
    }

    QueryResult<std::string> operator()(const pred::Raw& node) {
        // The fragment's own placeholders take these values in order. The parentheses below keep
        // an OR inside the fragment from mixing with a surrounding AND.
        m_context.params.insert(m_context.params.end(), node.params.begin(), node.params.end());
        return fmt::format("({})", node.sql);
    }

    QueryResult<std::string> operator()(const pred::Matches& node) {
        auto full_text = m_context.catalog.full_text(m_context.model);
        if (!full_text) return query_fail(QueryError::Kind::MissingFullText);
        // With the rank join in place the MATCH already stands in the ON clause with its value
        // bound, so a second test would be redundant.
        if (m_context.rank_joined) return "1";
        m_context.params.push_back(SqlValue::text(node.query));
        return fmt::format("{}.{} IN (SELECT {} FROM {} WHERE {} MATCH ?)", m_context.alias, m_context.key,
                           m_context.catalog.full_text_key(m_context.model), full_text->table, full_text->match_name);
    }

    QueryResult<std::string> operator()(const pred::WithinBox& node) {
        push_bounds(node);
        const std::string between =
            fmt::format("({} BETWEEN ? AND ? AND {} BETWEEN ? AND ?)", column(node.latitude), column(node.longitude));
        auto spatial = m_context.catalog.spatial_table(m_context.model, node.latitude, node.longitude);
        if (!spatial) return between;
        // The eight placeholders need the bounds twice. Each group reads min_lat, max_lat,
        // min_lon, max_lon, so the two equal sets fit whichever group comes first in the text. The
        // side table only tests for overlapping boxes; the BETWEEN on the real columns decides
        // exactly.
        push_bounds(node);
        return fmt::format("({}.{} IN (SELECT {} FROM {} WHERE max_lat >= ? AND min_lat <= ? AND max_lon >= ? AND "
                           "min_lon <= ?) AND {})",
                           m_context.alias, m_context.key, m_context.key, *spatial, between);
    }

private:
    std::string column(std::string_view name) const { return m_context.alias + "." + quote_ident(name); }

    void push_bounds(const pred::WithinBox& node) {
        for (double bound : {node.min_lat, node.max_lat, node.min_lon, node.max_lon}) {
            m_context.params.push_back(SqlValue::real(bound));
        }
    }

    // Left goes before right so that the values line up with the placeholders. The outer
    // parentheses keep the grouping of the tree: an Or below an And becomes `((a OR b) AND c)`.
    QueryResult<std::string> pair(std::string_view op, const PredicatePtr& left, const PredicatePtr& right) {
        auto first = compile(*left, m_context);
        if (!first) return first;
        auto second = compile(*right, m_context);
        if (!second) return second;
        return fmt::format("({} {} {})", *first, op, *second);
    }

    CompileContext& m_context;
};

// Pieces of a correlated subquery: what it selects from, how its rows are tied to the outer row,
// and the key column that nested key tests use.
struct RelationJoin {
    std::string from;
    std::string condition;
    std::string inner_key; // unquoted
};

// Builds the join for each kind of wiring without binding any value, so the callers need not care
// about parameter order here. The condition refers to the outer alias, which makes the subquery
// correlated. Aliases are inserted as they are; only column names are quoted.
RelationJoin relation_join(const RelationWiring& wiring, const CompileContext& context, const std::string& target_table,
                           const std::string& related, std::uint64_t& counter) {
    const std::string& alias = context.alias;
    auto on = [](const std::string& left_alias, std::string_view left, const std::string& right_alias,
                 std::string_view right) {
        return fmt::format("{}.{} = {}.{}", left_alias, quote_ident(left), right_alias, quote_ident(right));
    };
    const std::string from = fmt::format("{} AS {}", target_table, related);
    return std::visit(
        [&](const auto& w) -> RelationJoin {
            using T = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<T, wiring::Forward>) {
                return {from, on(related, w.child_foreign_key, alias, w.parent_key), w.child_key};
            } else if constexpr (std::is_same_v<T, wiring::Inverse>) {
                return {from, on(related, w.parent_key, alias, w.child_foreign_key), w.parent_key};
            } else if constexpr (std::is_same_v<T, wiring::Reference>) {
                return {from, on(related, w.target_column, alias, w.foreign_key), w.target_key};
            } else {
                // Junction aliases draw on the same counter as related ones. The first relation in
                // a statement, if many-to-many, uses kuv_r0 and kuv_j1, and a relation nested in
                // it starts at kuv_r2.
                const std::string junction = fmt::format("kuv_j{}", counter++);
                return {fmt::format("{} AS {} JOIN {} AS {} ON {}", context.catalog.table_name(w.junction_model), junction,
                                    target_table, related, on(related, w.other_key, junction, w.other_column)),
                        on(junction, w.this_column, alias, w.this_key), w.other_key};
            }
        },
        wiring);
}

QueryResult<std::string> Compiler::operator()(const pred::Related& node) {
    auto wiring = m_context.catalog.relation(node.model, node.field);
    if (!wiring) return query_fail(QueryError::Kind::UnwiredRelation, node.model, node.field);
    const std::string related = fmt::format("kuv_r{}", m_context.alias_counter++);
    const RelationJoin join =
        relation_join(*wiring, m_context, m_context.catalog.table_name(node.target), related, m_context.alias_counter);
    // Empty and AtLeast look only at the number of related rows and return before node.inner is
    // compiled, so an inner predicate has no effect on them.
    switch (node.quantifier) {
    case RelationQuantifier::Empty: return fmt::format("NOT EXISTS (SELECT 1 FROM {} WHERE {})", join.from, join.condition);
    case RelationQuantifier::AtLeast:
        m_context.params.push_back(SqlValue::integer(static_cast<std::int64_t>(node.at_least)));
        return fmt::format("(SELECT COUNT(*) FROM {} WHERE {}) >= ?", join.from, join.condition);
    default: break;
    }
    // The inner predicate is compiled as if the target were the main model, under the new alias
    // and with its key quoted. It writes to the same parameter list, which keeps its values in
    // place within the whole statement.
    CompileContext inner_context{node.target, related, quote_ident(join.inner_key), m_context.catalog,
                                 m_context.rank_joined, m_context.params, m_context.alias_counter};
    auto inner = compile(*node.inner, inner_context);
    if (!inner) return inner;
    switch (node.quantifier) {
    case RelationQuantifier::All:
        // All holds when no related row fails. IS NOT TRUE also counts a NULL result as failing; a
        // plain NOT would let such rows pass. With no related rows the result is true.
        return fmt::format("NOT EXISTS (SELECT 1 FROM {} WHERE {} AND ({}) IS NOT TRUE)", join.from, join.condition, *inner);
    case RelationQuantifier::NoneMatch:
        // Here a NULL result does no harm: WHERE drops the row, so it does not count as a match.
        return fmt::format("NOT EXISTS (SELECT 1 FROM {} WHERE {} AND ({}))", join.from, join.condition, *inner);
    default: return fmt::format("EXISTS (SELECT 1 FROM {} WHERE {} AND ({}))", join.from, join.condition, *inner);
    }
}

} // namespace

QueryResult<std::string> compile(const Predicate& predicate, CompileContext& context) {
    Compiler compiler(context);
    return std::visit(compiler, predicate.node);
}

} // namespace kuv::persistence
