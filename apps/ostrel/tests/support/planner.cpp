/*
 * Drives a real store in a temporary directory on behalf of a test. Results of the store calls go
 * through `checked`, so a failure ends the test with an exception that names the step. Edits save
 * the container first and then write through its driver with the store's own actor.
 */
#include "planner.hpp"

#include <stdexcept>

namespace ostrel::testing {

namespace {

template <class T>
T checked(kuv::persistence::PersistResult<T> result, const char* what) {
    // The check comes before the dereference, because a failed result holds no value to move out.
    if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().to_string());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace

Planner::Planner() { open(); }

Planner::Planner(const std::filesystem::path& copied_database) {
    // The copy has to be in place before `open`, which opens whatever lies at `database()`.
    std::filesystem::copy_file(copied_database, database());
    open();
}

std::filesystem::path Planner::database() const { return m_dir.path() / planner_file_name; }

void Planner::close() { m_store = Store{}; }

void Planner::open() {
    kuv::persistence::ContainerOptions options;
    options.path = database();
    m_store = checked(open_store(std::move(options)), "open the store");
}

DocumentSink Planner::sink() {
    // The sink captures this planner, so it must not be called after the planner is gone.
    return [this](Document document) { m_placed.push_back(std::move(document)); };
}

Document Planner::create(const std::string& title) {
    checked(m_store.container->save(), "save");
    auto driver = m_store.container->driver();
    return checked(create_document(**driver, DocumentKind::Task, {{"title", title}}, m_store.actor), "create");
}

Document Planner::edit(const std::string& id, const std::string& field, const std::string& value) {
    checked(m_store.container->save(), "save");
    auto driver = m_store.container->driver();
    return checked(update_item(**driver, id, {{field, value}}, m_store.actor), "edit");
}

Documents Planner::documents() { return checked(load_documents(*m_store.container), "load").documents; }

std::map<std::string, std::string> Planner::receipts(const std::string& server) {
    std::map<std::string, std::string> found;
    for (auto& [id, validator] : checked(load_validators(*m_store.container, server), "validators"))
        if (validator) found.emplace(id, *validator);
    return found;
}

} // namespace ostrel::testing
