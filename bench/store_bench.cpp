// The planner store against raw SQLite writing the same bytes: one edit per
// immediate transaction on a real file, and loading every document.
#include <ostrel/store/store.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr int edit_count = 10000;

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
    std::filesystem::path file() const { return m_path / "ostrel-v1.sqlite"; }

private:
    std::filesystem::path m_path;
};

ostrel::Store open_file_store(const std::filesystem::path& file) {
    kuv::persistence::ContainerOptions options;
    options.path = file;
    auto store = ostrel::open_store(std::move(options));
    if (!store) throw std::runtime_error(store.error().to_string());
    return std::move(*store);
}

std::string edit_title(int n) { return fmt::format("edit {}", n); }

void BM_StoreEdits(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        ostrel::Store store = open_file_store(dir.file());
        auto driver = store.container->driver();
        auto doc = ostrel::create_document(**driver, ostrel::DocumentKind::Task, {{"title", "start"}}, store.actor);
        if (!doc) throw std::runtime_error(doc.error().to_string());
        const auto started = std::chrono::steady_clock::now();
        for (int n = 0; n < edit_count; ++n) {
            auto updated = ostrel::update_item(**driver, doc->id, {{"title", edit_title(n)}}, store.actor);
            if (!updated) throw std::runtime_error(updated.error().to_string());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["edits"] = edit_count;
}
BENCHMARK(BM_StoreEdits)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same statements with the same bytes, prepared once and bound directly.
void BM_RawSqliteEdits(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        ostrel::Store store = open_file_store(dir.file());
        ostrel::Document doc{.version = 1, .id = std::string(32, 'a'), .kind = ostrel::DocumentKind::Task, .fields = {}};
        (void)doc.set(store.actor, "title", "start");
        std::vector<std::string> texts;
        for (int n = 0; n < edit_count; ++n) {
            (void)doc.set(store.actor, "title", edit_title(n));
            texts.push_back(*doc.to_json());
        }
        store = {};

        sqlite3* db = nullptr;
        sqlite3_open_v2(dir.file().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
        auto prepare = [&](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            return statement;
        };
        sqlite3_stmt* begin = prepare("BEGIN IMMEDIATE");
        sqlite3_stmt* receipts = prepare("DELETE FROM planner_receipt WHERE id=?");
        sqlite3_stmt* upsert = prepare("INSERT INTO planner_document(id,json) VALUES(?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json");
        sqlite3_stmt* commit = prepare("COMMIT");
        auto run = [](sqlite3_stmt* statement) {
            if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error("raw statement failed");
            sqlite3_reset(statement);
        };
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& text : texts) {
            run(begin);
            sqlite3_bind_text(receipts, 1, doc.id.data(), static_cast<int>(doc.id.size()), SQLITE_TRANSIENT);
            run(receipts);
            sqlite3_bind_text(upsert, 1, doc.id.data(), static_cast<int>(doc.id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            run(upsert);
            run(commit);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        for (sqlite3_stmt* statement : {begin, receipts, upsert, commit}) sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
    state.counters["edits"] = edit_count;
}
BENCHMARK(BM_RawSqliteEdits)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadDocuments(benchmark::State& state) {
    ScratchDir dir;
    ostrel::Store store = open_file_store(dir.file());
    {
        auto driver = store.container->driver();
        (void)(*driver)->execute_batch("BEGIN");
        for (int n = 0; n < edit_count; ++n) {
            ostrel::Document doc{.version = 1, .id = fmt::format("{:032x}", n), .kind = ostrel::DocumentKind::Task, .fields = {}};
            (void)doc.set(store.actor, "title", fmt::format("Task number {}", n));
            (void)doc.set(store.actor, "body", "Some notes about the task, long enough to be realistic.");
            (void)doc.set(store.actor, "due", "2026-12-14");
            (void)doc.set(store.actor, "tag:home", "1");
            if (auto saved = ostrel::save_document(**driver, doc); !saved) throw std::runtime_error(saved.error().to_string());
        }
        (void)(*driver)->commit();
    }
    store = {};
    ostrel::Store reopened = open_file_store(dir.file());
    for (auto _ : state) {
        auto documents = ostrel::load_documents(*reopened.container);
        if (!documents || documents->size() != edit_count) throw std::runtime_error("load failed");
        benchmark::DoNotOptimize(documents);
    }
    state.counters["documents"] = edit_count;
}
BENCHMARK(BM_LoadDocuments)->Unit(benchmark::kMillisecond);

} // namespace
