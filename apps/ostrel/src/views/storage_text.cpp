/*
 * Chooses a catalog message for a database error by testing it in a fixed order, where the first
 * match wins and a general message remains for the rest. Messages about damage or refused writing
 * carry the file's path.
 */
#include "views/storage_text.hpp"

#include <ostrel/store/store_error.hpp>

#include <cerrno>

namespace ostrel {

namespace {

using kuv::localization::LocalizedText;
using kuv::persistence::PersistenceError;

bool forbids_writing(const PersistenceError& error) {
    // The errno values below mean something only in the generic category; the same number from
    // another category, such as the store's own codes, could stand for a different error.
    if (error.code.category() != std::generic_category()) return false;
    const int number = error.code.value();
    return number == EACCES || number == EPERM || number == EROFS;
}

LocalizedText damaged_text(std::string key, const PersistenceError& error) {
    return LocalizedText(std::move(key)).arg("file", error.file.string());
}

} // namespace

LocalizedText storage_refusal_text(const PersistenceError& error) {
    // The kind is tested before any code, so a schema error gets this message whatever code it
    // carries.
    if (error.kind == kuv::persistence::PersistenceErrorKind::Schema) return LocalizedText("storage_newer");
    if (error.code == StoreError::MissingTable) return LocalizedText("storage_missing_table");
    if (error.code == StoreError::AlreadyOpen) return LocalizedText("storage_in_use");
    if (kuv::persistence::is_damaged(error)) return damaged_text("storage_damaged", error);
    if (forbids_writing(error)) {
        return LocalizedText("storage_not_writable").arg("file", error.file.string()).arg("reason", error.code.message());
    }
    return LocalizedText("storage_failed");
}

LocalizedText storage_failure_text(const PersistenceError& error, std::string otherwise) {
    if (kuv::persistence::is_damaged(error)) return damaged_text("storage_damaged_open", error);
    return LocalizedText(std::move(otherwise));
}

} // namespace ostrel
