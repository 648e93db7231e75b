/*
 * Builds predicate trees and answers questions about their shape for the statement builders. The
 * factories in pred wrap each node as a Predicate, put children behind shared pointers to const
 * and sort the lists that are later searched by bisection. The analysis functions walk the
 * finished tree without changing it: one splits it at its top-level Ands, another gathers the
 * columns a row must carry, and the rest share any_node to look for certain nodes.
 */
#include <kuv/persistence/queries/predicate.hpp>
#include <kuv/persistence/value_order.hpp>

#include <algorithm>

namespace kuv::persistence {

namespace pred {

namespace {
// Children are shared and const, so copies of a tree can point to the same subtrees. The pointer
// also lets a node contain a Predicate, which it could not hold by value within its own variant.
PredicatePtr share(Predicate predicate) { return std::make_shared<const Predicate>(std::move(predicate)); }
} // namespace

Predicate always() { return {Always{}}; }
Predicate compare(Comparison op, std::string column, SqlValue value) {
    return {Compare{op, std::move(column), std::move(value)}};
}
Predicate text(TextTest test, std::string column, std::string needle) {
    return {Text{test, std::move(column), std::move(needle)}};
}
Predicate between(std::string column, SqlValue low, SqlValue high) {
    return {Between{std::move(column), std::move(low), std::move(high)}};
}
Predicate in(std::string column, std::vector<SqlValue> values, bool negated) {
    // The in-memory evaluator bisects this list, so a node built without this factory would have
    // to be sorted as well. Duplicates are kept, and the SQL result does not depend on the order.
    sort_values(values);
    return {In{negated, std::move(column), std::move(values)}};
}
Predicate key_in(std::vector<model::KeyHandle> keys) {
    // Sorted for the binary search in the evaluator's KeyIn case.
    std::ranges::sort(keys);
    return {KeyIn{std::move(keys)}};
}
// at_least is read for the AtLeast quantifier alone. model and field name the relation on the
// asking side, while target is the model that inner is about.
Predicate related(RelationQuantifier quantifier, std::string model, std::string field, std::string target,
                  Predicate inner, std::uint64_t at_least) {
    return {Related{quantifier, at_least, std::move(model), std::move(field), std::move(target), share(std::move(inner))}};
}
Predicate all_of(Predicate left, Predicate right) { return {And{share(std::move(left)), share(std::move(right))}}; }
Predicate any_of(Predicate left, Predicate right) { return {Or{share(std::move(left)), share(std::move(right))}}; }
Predicate negate(Predicate inner) { return {Not{share(std::move(inner))}}; }
Predicate raw(std::string sql, std::vector<SqlValue> params) { return {Raw{std::move(sql), std::move(params)}}; }
Predicate matches(std::string query, std::vector<std::string> columns) {
    return {Matches{std::move(query), std::move(columns)}};
}
Predicate within_box(std::string latitude, std::string longitude, double min_lat, double max_lat, double min_lon,
                     double max_lon) {
    return {WithinBox{std::move(latitude), std::move(longitude), min_lat, max_lat, min_lon, max_lon}};
}

} // namespace pred

namespace {

// Flattens nested Ands from left to right: And(a, And(b, c)) gives a, b, c. An Or or a Not is kept
// whole, since its parts do not have to hold one by one.
void collect_conjuncts(const Predicate& predicate, std::vector<const Predicate*>& out) {
    if (auto both = std::get_if<pred::And>(&predicate.node)) {
        collect_conjuncts(*both->left, out);
        collect_conjuncts(*both->right, out);
    } else {
        out.push_back(&predicate);
    }
}

// Lists each column once, in order of first use. Related, Raw, KeyIn and Always add nothing: their
// columns belong to another table, are hidden in SQL text, or are not needed at all. A linear
// search removes duplicates and keeps the order, which a set would lose.
void collect_columns(const Predicate& predicate, std::vector<std::string>& out) {
    auto add = [&out](const std::string& column) {
        if (std::ranges::find(out, column) == out.end()) out.push_back(column);
    };
    std::visit(
        [&](const auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, pred::Compare> || std::is_same_v<T, pred::Text> ||
                          std::is_same_v<T, pred::Between> || std::is_same_v<T, pred::In>) {
                add(node.column);
            } else if constexpr (std::is_same_v<T, pred::Matches>) {
                for (const auto& column : node.columns) add(column);
            } else if constexpr (std::is_same_v<T, pred::WithinBox>) {
                add(node.latitude);
                add(node.longitude);
            } else if constexpr (std::is_same_v<T, pred::And> || std::is_same_v<T, pred::Or>) {
                collect_columns(*node.left, out);
                collect_columns(*node.right, out);
            } else if constexpr (std::is_same_v<T, pred::Not>) {
                collect_columns(*node.inner, out);
            }
        },
        predicate.node);
}

// Whether `test` holds for a node reached through And, Or, Not and, when
// asked, into relation tests.
template <class Test>
bool any_node(const Predicate& predicate, bool into_relations, const Test& test) {
    // The node itself is tested before its children, and the walk stops at the first hit, left
    // before right. A test may therefore record what it found, as match_query does.
    if (test(predicate)) return true;
    return std::visit(
        [&](const auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, pred::And> || std::is_same_v<T, pred::Or>) {
                return any_node(*node.left, into_relations, test) || any_node(*node.right, into_relations, test);
            } else if constexpr (std::is_same_v<T, pred::Not>) {
                return any_node(*node.inner, into_relations, test);
            } else if constexpr (std::is_same_v<T, pred::Related>) {
                // The inner predicate speaks about the target model, so it is entered only when
                // the caller's question covers other models too.
                return into_relations && any_node(*node.inner, into_relations, test);
            } else {
                return false;
            }
        },
        predicate.node);
}

} // namespace

// The pointers lead into the given tree, which must outlive the returned vector.
std::vector<const Predicate*> conjuncts(const Predicate& predicate) {
    std::vector<const Predicate*> out;
    collect_conjuncts(predicate, out);
    return out;
}

std::vector<std::string> needed_columns(const Predicate& predicate) {
    std::vector<std::string> out;
    collect_columns(predicate, out);
    return out;
}

bool needs_fold(const Predicate& predicate) {
    // Looks into relations as well, because a folded test inside a subquery needs kuv_fold just as
    // much as one on the main table.
    return any_node(predicate, true, [](const Predicate& node) {
        auto text = std::get_if<pred::Text>(&node.node);
        return text && (text->test == pred::TextTest::ContainsFolded || text->test == pred::TextTest::StartsWithFolded);
    });
}

bool has_relation(const Predicate& predicate) {
    // There is no need to look inside a relation: the outermost one already answers the question.
    return any_node(predicate, false, [](const Predicate& node) { return std::holds_alternative<pred::Related>(node.node); });
}

std::optional<std::string> match_query(const Predicate& predicate) {
    std::optional<std::string> found;
    // Only a match on the main model can feed the rank join, so relations are left out. With
    // several matches the leftmost one is returned, as the walk ends once found is set.
    any_node(predicate, false, [&found](const Predicate& node) {
        if (auto matches = std::get_if<pred::Matches>(&node.node)) found = matches->query;
        return found.has_value();
    });
    return found;
}

} // namespace kuv::persistence
