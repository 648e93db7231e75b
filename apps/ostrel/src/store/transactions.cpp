/*
 * Writes documents, receipts and servers, each public change inside one immediate transaction that
 * commits whole or rolls back. Local edits run from loading or creating a document through
 * apply_edits to save_document, which also drops the document's receipts. Copies from a server are
 * merged with the stored document, and a receipt is recorded only where the outcome equals the
 * server's copy. After a commit, the edited document is kept for this thread's next edit.
 */
#include "store_private.hpp"
#include "store/written_document.hpp"

#include <kuv/base/utf8.hpp>

namespace ostrel {

namespace {

using namespace kuv::persistence;
using detail::store_error;

// Updates a stored row in place, so it keeps its rowid, which load_document_slice pages by. A
// replace would delete the row and insert it under a new one.
constexpr std::string_view upsert_document_sql =
    "INSERT INTO planner_document(id,json) VALUES(?,?)\n"
    "         ON CONFLICT(id) DO UPDATE SET json=excluded.json";
constexpr std::string_view upsert_server_sql =
    "INSERT INTO planner_server VALUES(?,?)\n"
    "                         ON CONFLICT(url) DO UPDATE SET username=excluded.username";

// The store's failure for a document the model refuses. A text too long to
// read back has a code of its own, so the user can be told what to shorten.
std::unexpected<PersistenceError> refused(DocumentError error) {
    return store_error(error == DocumentError::TooLarge ? StoreError::TooLarge : StoreError::InvalidDocument);
}

// Stops at the first refused edit with the earlier ones already applied, so on failure the caller
// must drop the document and not save it.
PersistResult<void> apply_edits(Document& document, const std::vector<FieldEdit>& edits, std::string_view actor) {
    for (const auto& edit : edits) {
        if (auto written = document.set(actor, edit.name, edit.value); !written) return refused(written.error());
    }
    return {};
}

PersistResult<void> run(Driver& driver, std::string_view sql, const SqlParams& params) {
    auto changed = driver.execute(sql, params);
    if (!changed) return std::unexpected(changed.error());
    return {};
}

SqlValue text(std::string_view value) { return SqlValue::text(std::string(value)); }

// The values moved into place: a braced list would copy every text again.
template <std::same_as<SqlValue>... Values>
SqlParams sql_params(Values... values) {
    SqlParams moved;
    moved.reserve(sizeof...(values));
    (moved.push_back(std::move(values)), ...);
    return moved;
}

// A local save leaves no server holding an equal copy, so the document's
// receipts go and every server's next sync pass sends it.
PersistResult<void> mark_unsynced(Driver& driver, std::string_view id) {
    return run(driver, "DELETE FROM planner_receipt WHERE id=?", sql_params(text(id)));
}

// The document to edit: the one this thread's last transaction wrote while
// nothing has changed since, else the stored one.
PersistResult<Document> document_to_edit(Driver& driver, std::string_view id) {
    // Taking empties the slot whether or not the copy fits, so an edit that fails later leaves no
    // half-edited copy behind.
    if (auto written = detail::take_written_document(driver, id)) return std::move(*written);
    auto loaded = load_document(driver, id);
    if (!loaded) return std::unexpected(loaded.error());
    if (!*loaded) return store_error(StoreError::ItemMissing);
    return std::move(**loaded);
}

} // namespace

// Makes two writes, so it belongs inside a transaction: alone, a failed upsert would leave the
// receipts deleted and the old text in place. The checks on the document come before both writes.
PersistResult<void> save_document(Driver& driver, const Document& document) {
    auto json = document.to_json();
    // The missing JSON carries no reason, so validate supplies the error that refused translates.
    if (!json) return refused(document.validate(document.id).error());
    if (!kuv::utf8::is_valid(*json)) return store_error(StoreError::Encoding);
    if (auto marked = mark_unsynced(driver, document.id); !marked) return marked;
    return run(driver, upsert_document_sql, sql_params(text(document.id), SqlValue::text(std::move(*json))));
}

// Three outcomes: an error, an empty optional when no row has the id, or the document. Stored text
// that does not parse is an InvalidDocument error, not an absent document.
PersistResult<std::optional<Document>> load_document(Driver& driver, std::string_view id) {
    auto json = detail::query_one_text(driver, "SELECT json FROM planner_document WHERE id=?", sql_params(text(id)));
    if (!json) return std::unexpected(json.error());
    if (!*json) return std::optional<Document>();
    auto document = Document::from_json(id, **json);
    if (!document) return store_error(StoreError::InvalidDocument);
    return document;
}

PersistResult<Document> create_document(Driver& driver, DocumentKind kind, const std::vector<FieldEdit>& edits,
                                        std::string_view actor) {
    auto created = detail::immediate_transaction<Document>(driver, [&]() -> PersistResult<Document> {
        // SQLite makes the id: 16 random bytes written as 32 lowercase hex digits.
        auto id = detail::query_one_text(driver, "SELECT lower(hex(randomblob(16)))", {});
        if (!id) return std::unexpected(id.error());
        if (!*id) return store_error(StoreError::Identity);
        auto existing = load_document(driver, **id);
        if (!existing) return std::unexpected(existing.error());
        // The save is an upsert and would overwrite a document that already had this id, so the
        // clash must be caught here.
        if (*existing) return store_error(StoreError::Collision);
        Document document{.id = std::move(**id), .version = 1, .kind = kind, .fields = {}};
        if (auto applied = apply_edits(document, edits, actor); !applied) return std::unexpected(applied.error());
        if (auto saved = save_document(driver, document); !saved) return std::unexpected(saved.error());
        return document;
    });
    // Kept only after the commit, so a document that was rolled back is never taken as the base of
    // a later edit.
    if (created) detail::keep_written_document(driver, *created);
    return created;
}

PersistResult<Document> update_item(Driver& driver, std::string_view id, const std::vector<FieldEdit>& edits,
                                    std::string_view actor) {
    auto updated = detail::immediate_transaction<Document>(driver, [&]() -> PersistResult<Document> {
        auto document = document_to_edit(driver, id);
        // A missing document ends the update with ItemMissing; an update never creates one.
        if (!document) return document;
        if (auto applied = apply_edits(*document, edits, actor); !applied) return std::unexpected(applied.error());
        if (auto saved = save_document(driver, *document); !saved) return std::unexpected(saved.error());
        return document;
    });
    if (updated) detail::keep_written_document(driver, *updated);
    return updated;
}

namespace {

// One copy's merge and receipt inside a transaction the caller holds.
PersistResult<Document> merge_with_receipt(Driver& driver, const Document& server_copy, std::string_view server,
                                           std::optional<std::string_view> validator) {
    auto loaded = load_document(driver, server_copy.id);
    if (!loaded) return std::unexpected(loaded.error());
    Document local;
    if (!*loaded) {
        // With nothing stored under the id, the server's copy is taken as it is.
        local = server_copy;
        if (auto saved = save_document(driver, local); !saved) return std::unexpected(saved.error());
    } else {
        auto merged = Document::merge(**loaded, server_copy);
        if (!merged) return refused(merged.error());
        // Saving deletes the document's receipts for all servers, so a merge that changed nothing
        // must not save, or each server would be sent the document again.
        if (*merged != **loaded) {
            if (auto saved = save_document(driver, *merged); !saved) return std::unexpected(saved.error());
        }
        local = std::move(*merged);
    }
    // A receipt states that the server holds an equal copy. If the merge kept a local edit the
    // server lacks, none is written here. It has to follow the save, which would delete it.
    if (local == server_copy && validator) {
        auto recorded = run(driver, "INSERT OR REPLACE INTO planner_receipt VALUES(?,?,?)",
                            sql_params(text(local.id), text(server), text(*validator)));
        if (!recorded) return std::unexpected(recorded.error());
    }
    return local;
}

} // namespace

PersistResult<Document> record_receipts(Driver& driver, const Document& server_copy, std::string_view server,
                                        std::string_view validator) {
    return detail::immediate_transaction<Document>(
        driver, [&] { return merge_with_receipt(driver, server_copy, server, validator); });
}

// Settles a batch in one transaction, with one result per copy in the order given. If the second
// of three copies is refused, the results are document, error, document, and the first and third
// are committed. Any other error rolls back the whole batch.
PersistResult<std::vector<PersistResult<Document>>> record_receipts(Driver& driver,
                                                                    std::span<const SettledCopy> copies,
                                                                    std::string_view server) {
    using Results = std::vector<PersistResult<Document>>;
    return detail::immediate_transaction<Results>(driver, [&]() -> PersistResult<Results> {
        Results results;
        results.reserve(copies.size());
        for (const auto& copy : copies) {
            auto merged = merge_with_receipt(driver, copy.server_copy, server, copy.validator);
            // A refusal comes before the copy's first write, so the rest of the transaction stands.
            if (!merged && !is_document_refusal(merged.error())) return std::unexpected(merged.error());
            results.push_back(std::move(merged));
        }
        return results;
    });
}

// With a username the server is added or renamed; without one it is removed. Its receipts go
// either way, so load_validators then finds no validator for this url. Removing an unknown url
// succeeds and changes nothing.
PersistResult<void> set_server(Driver& driver, std::string_view url, const std::optional<std::string>& username) {
    return detail::immediate_transaction<void>(driver, [&]() -> PersistResult<void> {
        if (auto removed = run(driver, "DELETE FROM planner_receipt WHERE server=?", sql_params(text(url))); !removed) {
            return removed;
        }
        if (username) return run(driver, upsert_server_sql, sql_params(text(url), text(*username)));
        return run(driver, "DELETE FROM planner_server WHERE url=?", sql_params(text(url)));
    });
}

} // namespace ostrel
