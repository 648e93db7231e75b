/*
 * Pins down how single SQL values print, sort and compare, and how the typed cell readers treat a
 * cell of the wrong type. The readers differ on purpose-relevant points: some refuse such a cell,
 * one falls back to zero, and the key collector passes over it.
 */
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/value_order.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kuv::persistence {
namespace {

// A whole number keeps its ".0" or an exponent, so a real is not mistaken for an integer in the
// printed form.
TEST(SqlValueText, RealsPrintShortestWithTheirForm) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "Real(1.0)"},   {0.25, "Real(0.25)"},     {1e16, "Real(1e16)"},     {1.5e-5, "Real(1.5e-5)"},
        {-2.5, "Real(-2.5)"}, {0.0001, "Real(0.0001)"}, {0.1, "Real(0.1)"},       {-1e20, "Real(-1e20)"},
        {NAN, "Real(NaN)"},   {INFINITY, "Real(inf)"},  {-INFINITY, "Real(-inf)"}, {0.0, "Real(0.0)"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(SqlValue::real(value).debug(), text);
    EXPECT_EQ(SqlValue::blob({}).debug(), "Blob([])");
    // The explicit length 3 keeps the NUL inside the text; a plain literal would end at "a".
    EXPECT_EQ(SqlValue::text(std::string("a\0b", 3)).debug(), R"(Text("a\0b"))");
}

TEST(SqlValueOrder, RanksClassesThenValues) {
    // The sign of a NaN counts in the order: the negative one sorts below -infinity, the positive
    // one above the numbers but still below text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each entry orders strictly below the next.
    const std::vector<SqlValue> ascending = {
        SqlValue::null(),        SqlValue::real(-nan),       SqlValue::real(-INFINITY), SqlValue::integer(-5),
        SqlValue::real(-0.0),    SqlValue::real(0.0),        SqlValue::real(0.5),       SqlValue::integer(1),
        SqlValue::real(nan),     SqlValue::text(""),         SqlValue::text("a"),       SqlValue::text("ab"),
        SqlValue::text("\xC3"),  SqlValue::blob({}),         SqlValue::blob({0}),
    };
    // Both directions are checked, so a comparison that answered "less" both ways would fail.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(ascending[i].debug() + " < " + ascending[i + 1].debug());
        EXPECT_TRUE(compare_values(ascending[i], ascending[i + 1]) < 0);
        EXPECT_TRUE(compare_values(ascending[i + 1], ascending[i]) > 0);
    }
    EXPECT_TRUE(compare_values(SqlValue::integer(1), SqlValue::real(1.0)) == 0);
    // The class outranks the value: even the largest integer sorts before an empty text.
    EXPECT_TRUE(compare_values(SqlValue::integer(std::numeric_limits<std::int64_t>::max()), SqlValue::text("")) < 0);
}

TEST(SqlValueOrder, ListEqualityIsStrict) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(same_values(std::vector{SqlValue::integer(1)}, std::vector{SqlValue::real(1.0)}));
    // The reverse of compare_values, which puts -0.0 below 0.0 and finds a NaN equivalent to
    // itself.
    EXPECT_TRUE(same_values(std::vector{SqlValue::real(0.0)}, std::vector{SqlValue::real(-0.0)}));
    const std::vector with_nan{SqlValue::real(nan)};
    EXPECT_FALSE(same_values(with_nan, with_nan));
    EXPECT_FALSE(same_values(std::vector{SqlValue::null()}, std::vector<SqlValue>{}));
}

TEST(Cells, TypedReads) {
    auto row = [](SqlValue cell) { return std::vector<SqlValue>{std::move(cell)}; };
    auto cells = row(SqlValue::null());
    auto count = read_count(SqlRow(cells));
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error(), (PersistenceError{PersistenceErrorKind::Decode, "expected INTEGER, found Null"}));

    cells = row(SqlValue::integer(3));
    // An integer cell is accepted as a position and widened to a double.
    EXPECT_EQ(read_position(SqlRow(cells)), 3.0);
    EXPECT_EQ(read_count(SqlRow(cells)), 3);
    cells = row(SqlValue::text("3"));
    EXPECT_FALSE(read_position(SqlRow(cells)));
    // Text gives version 0 rather than an error, unlike the position and data version reads around
    // it.
    EXPECT_EQ(read_version(SqlRow(cells)), 0u);
    EXPECT_FALSE(read_data_version(SqlRow(cells)));
    // 2^32 + 7 does not fit 32 bits; the low 32 bits are kept, which leaves 7.
    cells = row(SqlValue::integer((std::int64_t{1} << 32) + 7));
    EXPECT_EQ(read_version(SqlRow(cells)), 7u);
}

TEST(Cells, CollectKeysSkipsCellsThatAreNoKey) {
    std::vector<model::KeyHandle> keys;
    const RowFn collect = collect_keys(keys);
    // 0 and 4 are kept. -1 is skipped as negative, and 2.0 because a real is no key even when it
    // is whole.
    for (const auto& cell : {SqlValue::integer(0), SqlValue::integer(-1), SqlValue::real(2.0), SqlValue::integer(4)}) {
        std::vector<SqlValue> cells{cell};
        collect(SqlRow(cells));
    }
    EXPECT_EQ(keys, (std::vector<model::KeyHandle>{0, 4}));
}

} // namespace
} // namespace kuv::persistence
