#include "store_private.hpp"

namespace ostrel {

namespace {

using namespace kuv::persistence;

constexpr std::string_view validators_sql =
    "SELECT d.id,r.validator FROM planner_document d\n"
    "                 LEFT JOIN planner_receipt r ON r.id=d.id AND r.server=?";

// Saves the container, then runs the query with its driver; the row reader
// returns the first failure, which ends the read.
PersistResult<void> read_rows(ModelContainer& container, std::string_view sql, const SqlParams& params,
                              const std::function<PersistResult<void>(const SqlRow&)>& read_row) {
    if (auto saved = container.save(); !saved) return saved;
    auto driver = container.driver();
    std::optional<PersistenceError> first_failure;
    auto ran = (*driver)->query(sql, params, [&](const SqlRow& row) {
        if (first_failure) return;
        if (auto read = read_row(row); !read) first_failure = read.error();
    });
    if (!ran) return ran;
    if (first_failure) return std::unexpected(*first_failure);
    return {};
}

} // namespace

PersistResult<StoredDocuments> load_documents(ModelContainer& container) {
    StoredDocuments stored;
    auto read = read_rows(container, "SELECT id,json FROM planner_document", {}, [&](const SqlRow& row) -> PersistResult<void> {
        const SqlValue id_cell = row.get(0);
        const SqlValue json_cell = row.get(1);
        const std::string* id = id_cell.text_if();
        const std::string* json = json_cell.text_if();
        std::optional<Document> document;
        if (id && json) document = Document::from_json(*id, *json);
        if (document) stored.documents.insert_or_assign(*id, std::move(*document));
        else stored.unreadable.push_back(id ? *id : id_cell.debug());
        return {};
    });
    if (!read) return std::unexpected(read.error());
    return stored;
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

PersistResult<std::map<std::string, std::optional<std::string>, std::less<>>>
load_validators(ModelContainer& container, std::string_view server) {
    std::map<std::string, std::optional<std::string>, std::less<>> validators;
    auto read = read_rows(container, validators_sql, {SqlValue::text(std::string(server))},
                          [&](const SqlRow& row) -> PersistResult<void> {
                              auto id = row.get(0).as_text();
                              if (!id) return std::unexpected(id.error());
                              const SqlValue cell = row.get(1);
                              std::optional<std::string> validator;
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
