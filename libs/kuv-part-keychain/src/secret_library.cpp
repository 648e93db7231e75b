/*
 * Loads the four shared libraries and fills the function table the keychain operations call
 * through, so the program starts without libsecret installed. Loading is all or nothing: one
 * missing library or symbol yields no table. The result, good or bad, is kept for the whole
 * process, as is the schema that store, clear and lookup share.
 */
#include "secret_library.hpp"

#include <array>

namespace kuv::keychain::detail {
namespace {

// The values index library_files and the handles opened from it, so the enum and the array must
// keep the same order.
enum Library { Secret = 0, Glib = 1, Gobject = 2, Gio = 3 };

constexpr std::array<const char*, 4> library_files = {"libsecret-1.so.0", "libglib-2.0.so.0", "libgobject-2.0.so.0",
                                                      "libgio-2.0.so.0"};

}  // namespace

std::optional<SecretLibrary> load_secret_library(const LibraryLoader& loader) {
    std::array<void*, 4> handles{};
    for (std::size_t i = 0; i < library_files.size(); ++i) {
        // Libraries already opened stay open: a half-loaded table is never used.
        handles[i] = loader.open(library_files[i]);
        if (handles[i] == nullptr) return std::nullopt;
    }
    // The slot's own type, taken from the library headers, travels with the call, so a symbol
    // lands in a pointer of the matching signature.
    const auto resolve = [&](Library library, const char* name, auto& slot) {
        return loader.resolve_into(handles[library], name, slot);
    };
    SecretLibrary t;
    // The chain stops at the first symbol that fails. The table is then only partly filled and is
    // discarded below, so callers can use each pointer without a null check.
    bool complete = resolve(Secret, "secret_password_storev_sync", t.password_storev_sync) &&
                    resolve(Secret, "secret_password_lookupv_sync", t.password_lookupv_sync) &&
                    resolve(Secret, "secret_password_clearv_sync", t.password_clearv_sync) &&
                    resolve(Secret, "secret_password_free", t.password_free) &&
                    resolve(Secret, "secret_error_get_quark", t.error_get_quark) &&
                    resolve(Gio, "g_dbus_error_quark", t.dbus_error_quark) &&
                    resolve(Glib, "g_error_free", t.error_free) &&
                    resolve(Glib, "g_hash_table_new_full", t.hash_table_new_full) &&
                    resolve(Glib, "g_hash_table_insert", t.hash_table_insert) &&
                    resolve(Glib, "g_hash_table_unref", t.hash_table_unref) &&
                    resolve(Glib, "g_str_hash", t.str_hash) &&
                    resolve(Glib, "g_str_equal", t.str_equal) &&
                    resolve(Secret, "secret_password_searchv_sync", t.password_searchv_sync) &&
                    resolve(Secret, "secret_item_get_attributes", t.item_get_attributes) &&
                    resolve(Secret, "secret_service_get_sync", t.service_get_sync) &&
                    resolve(Glib, "g_hash_table_lookup", t.hash_table_lookup) &&
                    resolve(Glib, "g_list_free_full", t.list_free_full) &&
                    resolve(Gobject, "g_object_unref", t.object_unref);
    if (!complete) return std::nullopt;
    return t;
}

const SecretLibrary* secret_library() {
    // Never freed: keychain worker threads read it until the process ends.
    static const auto* library = new std::optional<SecretLibrary>(load_secret_library(LibraryLoader::dynamic()));
    // The first dereference reaches the optional, the second the table inside it.
    return *library ? &**library : nullptr;
}

const SecretSchema* keychain_schema() {
    static const SecretSchema schema = [] {
        // Zeroing the whole struct matters: the first attribute without a name ends the list for
        // libsecret.
        SecretSchema built{};
        // With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it would
        // hide entries stored under the old one.
        built.name = "dev.tamberly.kuv.keychain";
        built.flags = SECRET_SCHEMA_NONE;
        // These names must equal the keys that Attributes::build inserts, since libsecret checks
        // the attributes against the schema.
        built.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

}  // namespace kuv::keychain::detail
