/*
 * Reads planner rows out of SQLite into memory: all documents or a slice of them, the servers, and
 * the validators held for one server. Each loader passes its SQL and a row callback to read_rows
 * and fills its result from the callback. The document loaders set aside a row they cannot read
 * and go on, while the server and validator loaders stop at the first cell that fails to convert.
 * When a read fails, the caller gets the error and no partial result.
 */
#include "store_private.hpp"

namespace ostrel {

namespace {

using namespace kuv::persistence;

// The server is matched in the ON clause so that a document without a receipt for it still gives a
// row, with a NULL validator. In a WHERE clause the same test would drop those documents.
constexpr std::string_view validators_sql =
    "SELECT d.id,r.validator FROM planner_document d\n"
    "                 LEFT JOIN planner_receipt r ON r.id=d.id AND r.server=?";

// Saves the container, then runs the query with its driver; the row reader
// returns the first failure, which ends the read.
PersistResult<void> read_rows(ModelContainer& container, std::string_view sql, const SqlParams& params,
                              const std::function<PersistResult<void>(const SqlRow&)>& read_row) {
    // A failed save ends the read before any query runs.
    if (auto saved = container.save(); !saved) return saved;
    auto driver = container.driver();
    std::optional<PersistenceError> first_failure;
    auto ran = (*driver)->query(sql, params, [&](const SqlRow& row) {
        // The callback has no way to stop the query, so the rows after a failure are stepped over
        // without being read.
        if (first_failure) return;
        if (auto read = read_row(row); !read) first_failure = read.error();
    });
    // An error of the query itself wins over one found in a row.
    if (!ran) return ran;
    if (first_failure) return std::unexpected(*first_failure);
    return {};
}

// The document of a row whose first cells are its id and JSON text; else
// the id of the row that cannot be read (by its debug form when not text).
std::expected<Document, std::string> read_document(const SqlRow& row, int first_cell) {
    // Named locals, because the text pointers taken below must not outlive their cells.
    const SqlValue id_cell = row.get(first_cell);
    const SqlValue json_cell = row.get(first_cell + 1);
    const std::string* id = id_cell.text_if();
    const std::string* json = json_cell.text_if();
    std::optional<Document> document;
    if (id && json) document = Document::from_json(*id, *json);
    if (document) return std::move(*document);
    // With a text id and bad JSON this is the id itself, so the caller can name the document.
    return std::unexpected(id ? *id : id_cell.debug());
}

} // namespace

PersistResult<StoredDocuments> load_documents(ModelContainer& container) {
    StoredDocuments stored;
    auto read = read_rows(container, "SELECT id,json FROM planner_document", {}, [&](const SqlRow& row) -> PersistResult<void> {
        auto document = read_document(row, 0);
        // An unreadable row counts as handled: only its id is kept, and the rows after it are
        // still read.
        if (!document) stored.unreadable.push_back(std::move(document.error()));
        else stored.documents.insert_or_assign(document->id, std::move(*document));
        return {};
    });
    if (!read) return std::unexpected(read.error());
    return stored;
}

// Pages by rowid: pass the last_row of one slice as after_row of the next until complete is set.
// The row_limit must be at least 1, since with 0 no slice is ever complete.
PersistResult<DocumentSlice> load_document_slice(ModelContainer& container, std::int64_t after_row,
                                                 std::size_t row_limit) {
    DocumentSlice slice;
    // An empty slice hands back the position it was given.
    slice.last_row = after_row;
    std::size_t rows = 0;
    auto read = read_rows(container, "SELECT rowid,id,json FROM planner_document WHERE rowid>? ORDER BY rowid LIMIT ?",
                          {SqlValue::integer(after_row), SqlValue::integer(static_cast<std::int64_t>(row_limit))},
                          [&](const SqlRow& row) -> PersistResult<void> {
                              // Unreadable rows count too; otherwise a full slice holding one
                              // would look like the last.
                              ++rows;
                              const SqlValue position = row.get(0);
                              // Moves past unreadable rows as well, so the next slice does not
                              // meet them again.
                              if (const std::int64_t* number = position.as_int()) slice.last_row = *number;
                              auto document = read_document(row, 1);
                              if (!document) slice.unreadable.push_back(std::move(document.error()));
                              else slice.documents.push_back(std::make_shared<const Document>(std::move(*document)));
                              return {};
                          });
    if (!read) return std::unexpected(read.error());
    // With a limit of 50, 49 rows end the paging. Exactly 50 do not, even if none are left; the
    // next slice then finds 0 and is complete.
    slice.complete = rows < row_limit;
    return slice;
}

// Asks SQLite to free what memory this connection can spare; unlike the reads, it does not save
// the container first.
PersistResult<void> release_cached_pages(ModelContainer& container) {
    auto driver = container.driver();
    return (*driver)->execute_batch("PRAGMA shrink_memory");
}

PersistResult<std::vector<std::pair<std::string, std::string>>> load_servers(ModelContainer& container) {
    std::vector<std::pair<std::string, std::string>> servers;
    auto read = read_rows(container, "SELECT url,username FROM planner_server ORDER BY url", {},
                          [&](const SqlRow& row) -> PersistResult<void> {
                              auto url = row.get(0).as_text();
                              if (!url) return std::unexpected(url.error());
                              auto username = row.get(1).as_text();
                              if (!username) return std::unexpected(username.error());
                              servers.emplace_back(std::move(*url), std::move(*username));
                              return {};
                          });
    if (!read) return std::unexpected(read.error());
    return servers;
}

// Maps every stored document's id to its validator for the server, or to none where it has no
// receipt there.
PersistResult<std::map<std::string, std::optional<std::string>, std::less<>>>
load_validators(ModelContainer& container, std::string_view server) {
    std::map<std::string, std::optional<std::string>, std::less<>> validators;
    auto read = read_rows(container, validators_sql, {SqlValue::text(std::string(server))},
                          [&](const SqlRow& row) -> PersistResult<void> {
                              auto id = row.get(0).as_text();
                              if (!id) return std::unexpected(id.error());
                              const SqlValue cell = row.get(1);
                              std::optional<std::string> validator;
                              // The receipt table forbids a NULL validator, so NULL here means the
                              // join found no receipt. It is tested first to keep that case apart
                              // from a failed conversion.
                              if (!cell.is_null()) {
                                  auto text = cell.as_text();
                                  if (!text) return std::unexpected(text.error());
                                  validator = std::move(*text);
                              }
                              validators.insert_or_assign(std::move(*id), std::move(validator));
                              return {};
                          });
    if (!read) return std::unexpected(read.error());
    return validators;
}

} // namespace ostrel
