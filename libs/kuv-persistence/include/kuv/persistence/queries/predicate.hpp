// A query's filter: comparisons, text, list, relation, full-text and spatial
// tests combined with and, or and not. The builders below keep the value and
// key lists of In, NotIn and KeyIn sorted, which evaluation relies on.
//
//   Predicate p = pred::all_of(pred::eq("done", SqlValue::integer(0)), pred::contains("title", "milk"));
//
// A predicate is a std::variant tree whose children are shared and immutable,
// so copying a query copies pointers.
#pragma once

#include <kuv/model/key.hpp>
#include <kuv/persistence/sql_value.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kuv::persistence {

struct Predicate;
using PredicatePtr = std::shared_ptr<const Predicate>;

enum class RelationQuantifier : std::uint8_t { Any, All, NoneMatch, Empty, AtLeast };

namespace pred {
struct Always {};
enum class Comparison : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
struct Compare {
    Comparison op;
    std::string column;
    SqlValue value;
};
enum class TextTest : std::uint8_t { Contains, ContainsFolded, StartsWith, StartsWithFolded };
struct Text {
    TextTest test;
    std::string column;
    std::string needle;
};
struct Between {
    std::string column;
    SqlValue low;
    SqlValue high;
};
struct In {
    bool negated = false;
    std::string column;
    std::vector<SqlValue> values; // sorted
};
struct KeyIn {
    std::vector<model::KeyHandle> keys; // sorted
};
struct Related {
    RelationQuantifier quantifier = RelationQuantifier::Any;
    std::uint64_t at_least = 0;
    std::string model;
    std::string field;
    std::string target;
    PredicatePtr inner;
};
struct And {
    PredicatePtr left, right;
};
struct Or {
    PredicatePtr left, right;
};
struct Not {
    PredicatePtr inner;
};
struct Raw {
    std::string sql;
    std::vector<SqlValue> params;
};
struct Matches {
    std::string query;
    std::vector<std::string> columns; // read only in memory
};
struct WithinBox {
    std::string latitude, longitude;
    double min_lat = 0, max_lat = 0, min_lon = 0, max_lon = 0;
};
} // namespace pred

struct Predicate {
    std::variant<pred::Always, pred::Compare, pred::Text, pred::Between, pred::In, pred::KeyIn, pred::Related, pred::And,
                 pred::Or, pred::Not, pred::Raw, pred::Matches, pred::WithinBox>
        node;
};

namespace pred {
Predicate always();
Predicate compare(Comparison op, std::string column, SqlValue value);
inline Predicate eq(std::string column, SqlValue value) { return compare(Comparison::Eq, std::move(column), std::move(value)); }
inline Predicate ne(std::string column, SqlValue value) { return compare(Comparison::Ne, std::move(column), std::move(value)); }
Predicate text(TextTest test, std::string column, std::string needle);
inline Predicate contains(std::string column, std::string needle) {
    return text(TextTest::Contains, std::move(column), std::move(needle));
}
Predicate between(std::string column, SqlValue low, SqlValue high);
Predicate in(std::string column, std::vector<SqlValue> values, bool negated = false);
Predicate key_in(std::vector<model::KeyHandle> keys);
Predicate related(RelationQuantifier quantifier, std::string model, std::string field, std::string target,
                  Predicate inner = always(), std::uint64_t at_least = 0);
Predicate all_of(Predicate left, Predicate right);
Predicate any_of(Predicate left, Predicate right);
Predicate negate(Predicate inner);
Predicate raw(std::string sql, std::vector<SqlValue> params = {});
Predicate matches(std::string query, std::vector<std::string> columns = {});
Predicate within_box(std::string latitude, std::string longitude, double min_lat, double max_lat, double min_lon,
                     double max_lon);
} // namespace pred

// The top-level conjuncts, left to right.
std::vector<const Predicate*> conjuncts(const Predicate& predicate);
// The distinct columns the predicate reads, in order of first use.
std::vector<std::string> needed_columns(const Predicate& predicate);
bool needs_fold(const Predicate& predicate);
bool has_relation(const Predicate& predicate);
// The text of the first full-text test, through Not, And and Or.
std::optional<std::string> match_query(const Predicate& predicate);

} // namespace kuv::persistence
