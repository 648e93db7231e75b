// The libsecret, GLib, GObject and GIO functions the keychain uses, resolved
// at run time; libsecret's headers serve for the types only.
#pragma once

#include <kuv/base/library_loader.hpp>

#include <libsecret/secret.h>

#include <optional>

namespace kuv::keychain::detail {

struct SecretLibrary {
    decltype(&secret_password_storev_sync) password_storev_sync = nullptr;
    decltype(&secret_password_lookupv_sync) password_lookupv_sync = nullptr;
    decltype(&secret_password_clearv_sync) password_clearv_sync = nullptr;
    decltype(&secret_password_free) password_free = nullptr;
    decltype(&secret_error_get_quark) error_get_quark = nullptr;
    decltype(&g_dbus_error_quark) dbus_error_quark = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_hash_table_new_full) hash_table_new_full = nullptr;
    decltype(&g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&g_str_hash) str_hash = nullptr;
    decltype(&g_str_equal) str_equal = nullptr;
    // Required although nothing calls them.
    decltype(&secret_password_searchv_sync) password_searchv_sync = nullptr;
    decltype(&secret_item_get_attributes) item_get_attributes = nullptr;
    decltype(&secret_service_get_sync) service_get_sync = nullptr;
    decltype(&g_hash_table_lookup) hash_table_lookup = nullptr;
    decltype(&g_list_free_full) list_free_full = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
};

// Opens libsecret, GLib, GObject and GIO and resolves the table; none when any
// library or function is missing.
std::optional<SecretLibrary> load_secret_library(const LibraryLoader& loader);

// The process-wide table, loaded once on first use; null when any library or
// function is missing (there is no retry).
const SecretLibrary* secret_library();

// The schema "dev.tamberly.kuv.keychain" with the string attributes
// "application" and "key"; built once, never released.
const SecretSchema* keychain_schema();

}  // namespace kuv::keychain::detail
