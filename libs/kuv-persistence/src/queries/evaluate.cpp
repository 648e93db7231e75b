/*
 * Decides a predicate against one fetched row in memory, with three truth values modelled on SQL's
 * NULL logic. evaluate() visits the node with an Evaluator, which reads cells through RowLookup
 * and calls evaluate() again for And, Or and Not. A missing or null cell mostly gives
 * Indeterminate, and this result travels upwards until a False in an And or a True in an Or
 * settles the matter.
 */
#include <kuv/persistence/fold.hpp>
#include <kuv/persistence/queries/evaluate.hpp>
#include <kuv/persistence/value_order.hpp>

#include <algorithm>
#include <cmath>

namespace kuv::persistence {

const SqlValue* RowLookup::value(std::string_view column) const {
    auto found = std::ranges::find(m_columns, column);
    if (found == m_columns.end()) return nullptr;
    // Cell 0 is not a named column, so names are shifted by one: with columns {a, b}, b is found
    // at 1 and read from cell 2. This fits the select list of fallback_statement, where the key
    // comes first. A row that is too short gives null.
    const auto position = static_cast<std::size_t>(found - m_columns.begin()) + 1;
    return position < m_cells.size() ? &m_cells[position] : nullptr;
}

namespace {

Truth truth(bool value) { return value ? Truth::True : Truth::False; }

Truth both(Truth a, Truth b) {
    // False wins over Indeterminate, because no value of the other side could make the conjunction
    // true.
    if (a == Truth::False || b == Truth::False) return Truth::False;
    if (a == Truth::Indeterminate || b == Truth::Indeterminate) return Truth::Indeterminate;
    return Truth::True;
}

Truth either(Truth a, Truth b) {
    if (a == Truth::True || b == Truth::True) return Truth::True;
    if (a == Truth::Indeterminate || b == Truth::Indeterminate) return Truth::Indeterminate;
    return Truth::False;
}

bool missing(const SqlValue* value) { return value == nullptr || value->is_null(); }

Truth compare(const pred::Compare& node, const SqlValue* v) {
    using Op = pred::Comparison;
    // Null tests come before the missing check, since they are the comparisons that give a
    // definite answer for a null cell.
    if (node.value.is_null() && node.op == Op::Eq) return truth(missing(v));
    if (node.value.is_null() && node.op == Op::Ne) return truth(!missing(v));
    if (missing(v)) return Truth::Indeterminate;
    const auto order = compare_values(*v, node.value);
    switch (node.op) {
    // Equality uses the values' own operator, not an order of zero; the two need not agree, as
    // is_member also takes into account.
    case Op::Eq: return truth(*v == node.value);
    case Op::Ne: return truth(!(*v == node.value));
    case Op::Lt: return truth(order < 0);
    case Op::Le: return truth(order <= 0);
    case Op::Gt: return truth(order > 0);
    case Op::Ge: return truth(order >= 0);
    }
    return Truth::Indeterminate;
}

Truth text_test(const pred::Text& node, const SqlValue* v) {
    // A cell that holds something other than text is treated like a null one.
    if (missing(v) || !v->text_if()) return Truth::Indeterminate;
    const bool folded = node.test == pred::TextTest::ContainsFolded || node.test == pred::TextTest::StartsWithFolded;
    const std::string subject = folded ? fold_case(*v->text_if()) : *v->text_if();
    const std::string needle = folded ? fold_case(node.needle) : node.needle;
    if (node.test == pred::TextTest::Contains || node.test == pred::TextTest::ContainsFolded) {
        return truth(subject.find(needle) != std::string::npos);
    }
    return truth(subject.starts_with(needle));
}

// Needs the list sorted by compare_values; pred::in sorts it on construction. The search finds the
// first entry that orders equal, then walks the run of such entries, because a neighbour may order
// equal and still differ in kind or value.
bool is_member(const std::vector<SqlValue>& sorted, const SqlValue& v) {
    auto less = [](const SqlValue& a, const SqlValue& b) { return compare_values(a, b) < 0; };
    for (auto it = std::ranges::lower_bound(sorted, v, less); it != sorted.end() && compare_values(*it, v) == 0; ++it) {
        if (it->kind() == v.kind() && (*it == v || v.is_null())) return true;
    }
    return false;
}

Truth coordinate_test(const SqlValue* v, double low, double high) {
    if (missing(v)) return Truth::Indeterminate;
    // A non-numeric cell is definitely outside the box, unlike a null one. Integers are widened to
    // double, and both bounds are inclusive: with 10 to 20, a cell of 20 passes.
    if (!v->as_int() && !v->as_real()) return Truth::False;
    const double x = v->as_int() ? static_cast<double>(*v->as_int()) : *v->as_real();
    return truth(!std::isnan(x) && low <= x && x <= high);
}

struct Evaluator {
    model::KeyHandle key;
    const RowLookup& row;

    Truth operator()(const pred::Always&) const { return Truth::True; }
    // Relations, raw SQL and full-text matches cannot be worked out from the cells of a row, so
    // they count as true here. Where one stands as a conjunct of its own, fallback_statement puts
    // it into the WHERE clause.
    Truth operator()(const pred::Related&) const { return Truth::True; }
    Truth operator()(const pred::Raw&) const { return Truth::True; }
    Truth operator()(const pred::Matches&) const { return Truth::True; }
    Truth operator()(const pred::Compare& node) const { return compare(node, row.value(node.column)); }
    Truth operator()(const pred::Text& node) const { return text_test(node, row.value(node.column)); }
    Truth operator()(const pred::Between& node) const {
        const SqlValue* v = row.value(node.column);
        if (missing(v)) return Truth::Indeterminate;
        if (compare_values(*v, node.low) < 0) return Truth::False;
        return truth(compare_values(*v, node.high) <= 0);
    }
    Truth operator()(const pred::In& node) const {
        const SqlValue* v = row.value(node.column);
        if (missing(v)) return Truth::Indeterminate;
        return truth(is_member(node.values, *v) != node.negated);
    }
    // Binary search relies on the sorting done by pred::key_in.
    Truth operator()(const pred::KeyIn& node) const { return truth(std::ranges::binary_search(node.keys, key)); }
    Truth operator()(const pred::And& node) const {
        return both(evaluate(*node.left, key, row), evaluate(*node.right, key, row));
    }
    Truth operator()(const pred::Or& node) const {
        return either(evaluate(*node.left, key, row), evaluate(*node.right, key, row));
    }
    Truth operator()(const pred::Not& node) const {
        const Truth inner = evaluate(*node.inner, key, row);
        // Negating an unknown stays unknown, as NOT NULL does in SQL.
        if (inner == Truth::Indeterminate) return inner;
        return truth(inner == Truth::False);
    }
    Truth operator()(const pred::WithinBox& node) const {
        return both(coordinate_test(row.value(node.latitude), node.min_lat, node.max_lat),
                    coordinate_test(row.value(node.longitude), node.min_lon, node.max_lon));
    }
};

} // namespace

Truth evaluate(const Predicate& predicate, model::KeyHandle key, const RowLookup& row) {
    return std::visit(Evaluator{key, row}, predicate.node);
}

} // namespace kuv::persistence
