#include "secret_library.hpp"

#include <dlfcn.h>

#include <array>
#include <memory>
#include <mutex>

namespace kuv::keychain::detail {
namespace {

enum Library { Secret = 0, Glib = 1, Gobject = 2, Gio = 3 };

template <class F>
bool resolve(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

}  // namespace

const SecretLibrary* load_secret_library(std::span<const char* const, 4> files) {
    std::array<void*, 4> handles{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Libraries already opened stay open: a half-loaded table is never used.
        handles[i] = dlopen(files[i], RTLD_LAZY);
        if (handles[i] == nullptr) return nullptr;
    }
    auto table = std::make_unique<SecretLibrary>();
    auto& t = *table;
    bool complete = resolve(handles[Secret], "secret_password_storev_sync", t.password_storev_sync) &&
                    resolve(handles[Secret], "secret_password_lookupv_sync", t.password_lookupv_sync) &&
                    resolve(handles[Secret], "secret_password_clearv_sync", t.password_clearv_sync) &&
                    resolve(handles[Secret], "secret_password_free", t.password_free) &&
                    resolve(handles[Secret], "secret_error_get_quark", t.error_get_quark) &&
                    resolve(handles[Gio], "g_dbus_error_quark", t.dbus_error_quark) &&
                    resolve(handles[Glib], "g_error_free", t.error_free) &&
                    resolve(handles[Glib], "g_hash_table_new_full", t.hash_table_new_full) &&
                    resolve(handles[Glib], "g_hash_table_insert", t.hash_table_insert) &&
                    resolve(handles[Glib], "g_hash_table_unref", t.hash_table_unref) &&
                    resolve(handles[Glib], "g_str_hash", t.str_hash) &&
                    resolve(handles[Glib], "g_str_equal", t.str_equal) &&
                    resolve(handles[Secret], "secret_password_searchv_sync", t.password_searchv_sync) &&
                    resolve(handles[Secret], "secret_item_get_attributes", t.item_get_attributes) &&
                    resolve(handles[Secret], "secret_service_get_sync", t.service_get_sync) &&
                    resolve(handles[Glib], "g_hash_table_lookup", t.hash_table_lookup) &&
                    resolve(handles[Glib], "g_list_free_full", t.list_free_full) &&
                    resolve(handles[Gobject], "g_object_unref", t.object_unref);
    if (!complete) return nullptr;
    return table.release();  // lives until the process ends
}

const SecretLibrary* secret_library() {
    static const SecretLibrary* const library = [] {
        static constexpr std::array<const char*, 4> files = {"libsecret-1.so.0", "libglib-2.0.so.0",
                                                             "libgobject-2.0.so.0", "libgio-2.0.so.0"};
        return load_secret_library(files);
    }();
    return library;
}

const SecretSchema* keychain_schema() {
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "dev.tamberly.kuv.keychain";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

}  // namespace kuv::keychain::detail
