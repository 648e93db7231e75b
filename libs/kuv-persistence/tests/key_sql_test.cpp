/*
 * Checks the mapping between model keys and SQLite cells in both directions: uuids travel as
 * blobs, text as text and plain numbers as integers. Values without a counterpart on the other
 * side give a null cell or an empty result.
 */
#include <kuv/persistence/key_sql.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

TEST(KeySql, FormsRoundTrip) {
    model::Uuid uuid;
    for (std::uint8_t i = 0; i < 16; ++i) uuid.bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    const model::KeyHandle uuid_handle = model::intern(model::Key::uuid(uuid));
    const SqlValue blob = key_to_sql(uuid_handle);
    EXPECT_EQ(blob, SqlValue::blob(SqlValue::Blob(uuid.bytes.begin(), uuid.bytes.end())));
    EXPECT_EQ(key_from_sql(blob), uuid_handle);

    const model::KeyHandle text_handle = model::intern(model::Key::text("row"));
    EXPECT_EQ(key_to_sql(text_handle), SqlValue::text("row"));
    EXPECT_EQ(key_from_sql(SqlValue::text("row")), text_handle);

    EXPECT_EQ(key_to_sql(17), SqlValue::integer(17));
    EXPECT_EQ(key_from_sql(SqlValue::integer(17)), 17u);
    // A pair has no single-cell form, so it becomes null, which in turn reads back as no key.
    EXPECT_EQ(key_to_sql(model::intern(model::Key::pair(1, 2))), SqlValue::null());
}

TEST(KeySql, CellsThatAreNoKey) {
    for (const auto& cell : {SqlValue::integer(-1), SqlValue::null(), SqlValue::real(1.0), SqlValue::blob({1, 2, 3})}) {
        EXPECT_FALSE(key_from_sql(cell)) << cell.debug();
    }
}

} // namespace
} // namespace kuv::persistence
