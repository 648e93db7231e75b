/*
 * Converts between interned model keys and SQL cells: integers, text, and UUIDs as 16-byte blobs.
 */
#include <kuv/persistence/key_sql.hpp>

#include <algorithm>

namespace kuv::persistence {

SqlValue key_to_sql(model::KeyHandle handle) {
    auto key = model::resolve(handle);
    if (!key) return SqlValue::null();
    if (auto integer = key->as_integer()) return SqlValue::integer(static_cast<std::int64_t>(*integer));
    if (auto uuid = key->as_uuid()) return SqlValue::blob(SqlValue::Blob(uuid->bytes.begin(), uuid->bytes.end()));
    if (auto text = key->as_text()) return SqlValue::text(*text);
    // A key that is none of the three kinds becomes NULL, like a handle that does not resolve.
    return SqlValue::null();
}

std::optional<model::KeyHandle> key_from_sql(const SqlValue& cell) {
    if (auto integer = cell.as_int()) {
        // Integer keys are unsigned; the cast below would turn -1 into 18446744073709551615.
        if (*integer < 0) return std::nullopt;
        return model::intern(model::Key::integer(static_cast<std::uint64_t>(*integer)));
    }
    if (auto text = cell.text_if()) return model::intern(model::Key::text(*text));
    // The length check also keeps the copy within the bytes of the UUID.
    if (auto blob = cell.as_blob(); blob && blob->size() == 16) {
        model::Uuid uuid;
        std::ranges::copy(*blob, uuid.bytes.begin());
        return model::intern(model::Key::uuid(uuid));
    }
    return std::nullopt;
}

} // namespace kuv::persistence
