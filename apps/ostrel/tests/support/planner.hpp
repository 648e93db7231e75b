// One planner device for the tests: its own data directory, database and
// device actor, and the documents its sync passes placed in the scene.
//
//   Planner a, b;
//   auto doc = a.create("Milk");
//   b.edit(doc.id, "title", "Oat milk");
#pragma once

#include <ostrel/store/store.hpp>
#include <ostrel/sync/sync_pass.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <filesystem>

#include <string>
#include <vector>

namespace ostrel::testing {

class Planner {
public:
    Planner();
    // A planner opening a copy of the database file (closed, so it is whole).
    explicit Planner(const std::filesystem::path& copied_database);

    std::filesystem::path database() const;
    // Closes the database, as quitting the planner does, and opens it again.
    void close();
    void open();

    Store& store() { return m_store; }
    // Collects what the passes place in the scene.
    DocumentSink sink();
    const std::vector<Document>& placed() const { return m_placed; }

    Document create(const std::string& title);
    Document edit(const std::string& id, const std::string& field, const std::string& value);
    Documents documents();
    // The receipts this planner holds for the server, by document id.
    std::map<std::string, std::string> receipts(const std::string& server);

private:
    kuv::testing::TempDir m_dir;
    Store m_store;
    std::vector<Document> m_placed;
};

} // namespace ostrel::testing
