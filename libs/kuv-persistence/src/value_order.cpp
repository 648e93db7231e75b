/*
 * Gives SQL values one order across types: the storage class decides first, and the value only
 * within a class. Integers and reals share a class, so they compare by number. List equality does
 * not use this order but the values' own ==, so the two can disagree about 1 and 1.0, the zeros
 * and NaN.
 */
#include <kuv/persistence/value_order.hpp>

#include <algorithm>
#include <bit>
#include <limits>

namespace kuv::persistence {

namespace {

int storage_class(const SqlValue& value) {
    switch (value.kind()) {
    case SqlValue::Kind::Null: return 0;
    case SqlValue::Kind::Int:
    case SqlValue::Kind::Real: return 1;
    case SqlValue::Kind::Text: return 2;
    case SqlValue::Kind::Blob: return 3;
    }
    return 0;
}

// Maps a double onto a signed integer whose order is the IEEE 754 total order.
std::int64_t total_order_key(double value) {
    auto bits = std::bit_cast<std::int64_t>(value);
    // Negative doubles grow in magnitude as their bits grow, so the lower 63 bits are flipped to
    // reverse them. -0.0 becomes -1, just below the 0 of 0.0.
    if (bits < 0) bits ^= std::numeric_limits<std::int64_t>::max();
    return bits;
}

double as_double(const SqlValue& value) {
    if (auto integer = value.as_int()) return static_cast<double>(*integer);
    return *value.as_real();
}

template <class Bytes>
std::weak_ordering compare_bytes(const Bytes& a, const Bytes& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), [](auto x, auto y) {
        // Compared unsigned, so byte 0xC3 sorts after "a" even where char is signed.
        return static_cast<std::uint8_t>(x) <=> static_cast<std::uint8_t>(y);
    });
}

} // namespace

std::weak_ordering compare_values(const SqlValue& a, const SqlValue& b) {
    if (auto by_class = storage_class(a) <=> storage_class(b); by_class != 0) return by_class;
    switch (a.kind()) {
    case SqlValue::Kind::Null: return std::weak_ordering::equivalent;
    case SqlValue::Kind::Int:
    case SqlValue::Kind::Real:
        // Two integers compare exactly; as doubles, neighbours beyond 2^53 could come out equal.
        if (a.as_int() && b.as_int()) return *a.as_int() <=> *b.as_int();
        return total_order_key(as_double(a)) <=> total_order_key(as_double(b));
    case SqlValue::Kind::Text: return compare_bytes(*a.text_if(), *b.text_if());
    case SqlValue::Kind::Blob: return compare_bytes(*a.as_blob(), *b.as_blob());
    }
    return std::weak_ordering::equivalent;
}

bool same_values(std::span<const SqlValue> a, std::span<const SqlValue> b) { return std::ranges::equal(a, b); }

void sort_values(std::vector<SqlValue>& values) {
    std::ranges::stable_sort(values, [](const SqlValue& a, const SqlValue& b) { return compare_values(a, b) < 0; });
}

} // namespace kuv::persistence
