// The planner store against raw SQLite writing the same bytes: one edit per
// immediate transaction on a real file, loading every document, and opening
// the file with its damage check.
#include <ostrel/store/store.hpp>

#include <kuv/persistence/file_check.hpp>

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

// Raw SQLite: the store's statements with the same bytes, prepared once and
// bound directly, on a connection of its own.
class RawWriter {
public:
    RawWriter(const std::filesystem::path& file, const std::string& synchronous) {
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, synchronous.c_str(), nullptr, nullptr, nullptr);
        m_begin = prepare("BEGIN IMMEDIATE");
        m_receipts = prepare("DELETE FROM planner_receipt WHERE id=?");
        m_upsert = prepare("INSERT INTO planner_document(id,json) VALUES(?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json");
        m_commit = prepare("COMMIT");
    }
    ~RawWriter() {
        for (sqlite3_stmt* statement : {m_begin, m_receipts, m_upsert, m_commit}) sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }

    void write(const std::string& id, const std::string& json) {
        run(m_begin);
        sqlite3_bind_text(m_receipts, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        run(m_receipts);
        sqlite3_bind_text(m_upsert, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_upsert, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        run(m_upsert);
        run(m_commit);
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }
    static void run(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error("raw statement failed");
        sqlite3_reset(statement);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_receipts = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_commit = nullptr;
};

using Clock = std::chrono::steady_clock;

// 10,000 edits, each its own immediate transaction, through the store and
// raw, in alternating slices so both meet the same disk and machine load.
// Argument 1 keeps SQLite's default durable commits (a sync per commit, which
// dominates); 0 turns syncing off on both sides to show the store's own cost.
void BM_StoreAgainstRawEdits(benchmark::State& state) {
    constexpr int slice = 500;
    const std::string synchronous = state.range(0) ? "PRAGMA synchronous = FULL;" : "PRAGMA synchronous = OFF;";
    for (auto _ : state) {
        ScratchDir store_dir, raw_dir;
        ostrel::Store store = open_file_store(store_dir.file());
        (void)open_file_store(raw_dir.file()); // the raw file gets the same tables
        auto driver = store.container->driver();
        if (!(*driver)->execute_batch(synchronous)) throw std::runtime_error("cannot set synchronous");
        auto created = ostrel::create_document(**driver, ostrel::DocumentKind::Task, {{"title", "start"}}, store.actor);
        if (!created) throw std::runtime_error(created.error().to_string());
        // Each side's input made ahead: the store's edits, and the bytes that
        // the store will write for the raw side.
        std::vector<std::vector<ostrel::FieldEdit>> edits;
        std::vector<std::string> texts;
        ostrel::Document copy = *created;
        for (int n = 0; n < edit_count; ++n) {
            edits.push_back({{"title", edit_title(n)}});
            (void)copy.set(store.actor, "title", edit_title(n));
            texts.push_back(*copy.to_json());
        }
        RawWriter raw(raw_dir.file(), synchronous);

        Clock::duration store_time{}, raw_time{};
        for (int first = 0; first < edit_count; first += slice) {
            auto started = Clock::now();
            for (int n = first; n < first + slice; ++n) {
                auto updated = ostrel::update_item(**driver, created->id, edits[static_cast<std::size_t>(n)], store.actor);
                if (!updated) throw std::runtime_error(updated.error().to_string());
            }
            store_time += Clock::now() - started;
            started = Clock::now();
            for (int n = first; n < first + slice; ++n) raw.write(created->id, texts[static_cast<std::size_t>(n)]);
            raw_time += Clock::now() - started;
        }
        using Ms = std::chrono::duration<double, std::milli>;
        state.SetIterationTime(std::chrono::duration<double>(store_time + raw_time).count());
        state.counters["store_ms"] = Ms(store_time).count();
        state.counters["raw_ms"] = Ms(raw_time).count();
        state.counters["store_per_raw"] = Ms(store_time).count() / Ms(raw_time).count();
    }
}
BENCHMARK(BM_StoreAgainstRawEdits)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A closed store of 10,000 tasks with a few fields each.
void fill_store(const std::filesystem::path& file) {
    ostrel::Store store = open_file_store(file);
    auto driver = store.container->driver();
    (void)(*driver)->execute_batch("BEGIN");
    for (int n = 0; n < edit_count; ++n) {
        ostrel::Document doc{.id = fmt::format("{:032x}", n), .version = 1, .kind = ostrel::DocumentKind::Task, .fields = {}};
        (void)doc.set(store.actor, "title", fmt::format("Task number {}", n));
        (void)doc.set(store.actor, "body", "Some notes about the task, long enough to be realistic.");
        (void)doc.set(store.actor, "due", "2026-12-14");
        (void)doc.set(store.actor, "tag:home", "1");
        if (auto saved = ostrel::save_document(**driver, doc); !saved) throw std::runtime_error(saved.error().to_string());
    }
    (void)(*driver)->commit();
}

void BM_LoadDocuments(benchmark::State& state) {
    ScratchDir dir;
    fill_store(dir.file());
    ostrel::Store reopened = open_file_store(dir.file());
    for (auto _ : state) {
        auto documents = ostrel::load_documents(*reopened.container);
        if (!documents || documents->documents.size() != edit_count) throw std::runtime_error("load failed");
        benchmark::DoNotOptimize(documents);
    }
    state.counters["documents"] = edit_count;
}
BENCHMARK(BM_LoadDocuments)->Unit(benchmark::kMillisecond);

// The damage check every opening runs first, and the whole opening with it,
// on the closed file of 10,000 tasks (from the system's file cache).
void BM_CheckDatabaseFile(benchmark::State& state) {
    ScratchDir dir;
    fill_store(dir.file());
    for (auto _ : state) {
        if (!kuv::persistence::check_database_file(dir.file())) throw std::runtime_error("found damaged");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir.file()));
}
BENCHMARK(BM_CheckDatabaseFile)->Unit(benchmark::kMillisecond);

void BM_OpenStore(benchmark::State& state) {
    ScratchDir dir;
    fill_store(dir.file());
    for (auto _ : state) {
        ostrel::Store store = open_file_store(dir.file());
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

} // namespace
