#include <ostrel/sync/sync_pass.hpp>

#include "remote_text.hpp"

#include <kuv/async/in_flight.hpp>

#include <array>
#include <map>
#include <set>

namespace ostrel {

namespace {

using kuv::sync::SyncErrorClass;
using kuv::sync::SyncProblem;

using ShardPlan = std::map<std::string, std::set<std::string>, std::less<>>;

bool is_shard_name(std::string_view name) {
    return name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'a' && name[0] <= 'f'));
}

std::string_view without_trailing_slashes(std::string_view name) {
    while (name.ends_with('/')) name.remove_suffix(1);
    return name;
}

// Every local id, in the shard of its first character. Rows whose id is no
// planner id cannot be documents and would have no shard.
ShardPlan local_plan(const std::map<std::string, std::optional<std::string>, std::less<>>& validators) {
    ShardPlan plan;
    for (const auto& entry : validators) {
        if (is_well_formed_id(entry.first)) plan[entry.first.substr(0, 1)].insert(entry.first);
    }
    return plan;
}

// The local document as it is now, the user's latest edits included.
PersistResult<std::optional<Document>> load_local(const Store& store, std::string_view id) {
    if (auto saved = store.container->save(); !saved) return std::unexpected(saved.error());
    auto driver = store.container->driver();
    return load_document(**driver, id);
}

// Whether the store refused the document itself, as unreadable where it is
// stored or grown too large by the merge, rather than failing to work: that
// is one document's problem, and the pass goes on with the others.
bool refused_document(const kuv::persistence::PersistenceError& error) {
    return error.code == StoreError::InvalidDocument || error.code == StoreError::TooLarge;
}

} // namespace

// Types the pass's coroutine frame holds need linkage of their own.
namespace pass_detail {

struct DueDocument {
    std::vector<std::string> path;
    std::string id;
    ListedAs listed;
};

// What became of one due document.
struct DocumentOutcome {
    enum class Kind : std::uint8_t { Settled, Refused, Later, Failed };
    Kind kind;
    std::optional<SettledCopy> settled = std::nullopt;
    SyncProblem problem = SyncProblem::Server; // of `Later` and `Failed`
};

DocumentOutcome failure_of(SyncProblem problem) { return {.kind = DocumentOutcome::Kind::Failed, .problem = problem}; }

kuv::async::Flow<DocumentOutcome> settle_document(kuv::sync::RemoteStore& remote, Store store, DueDocument due) {
    using Kind = DocumentOutcome::Kind;
    auto local = load_local(store, due.id);
    if (!local) co_return refused_document(local.error()) ? DocumentOutcome{Kind::Refused} : failure_of(SyncProblem::Storage);
    auto settled = co_await sync_document(remote, std::move(due.path), due.id, std::move(*local), due.listed);
    if (!settled) {
        switch (settled.error().class_) {
        case SyncErrorClass::Invalid: co_return DocumentOutcome{Kind::Refused};
        case SyncErrorClass::Unsettled: co_return DocumentOutcome{.kind = Kind::Later, .problem = SyncProblem::Pending};
        default: co_return failure_of(problem_of(settled.error().class_));
        }
    }
    auto parsed = Document::from_json(due.id, text_of(settled->body));
    if (!parsed) co_return failure_of(SyncProblem::Invalid);
    co_return DocumentOutcome{.kind = Kind::Settled, .settled = SettledCopy{std::move(*parsed), std::move(settled->etag)}};
}

// The documents of the pass in flight, and what their outcomes add up to.
class PassReport {
public:
    PassReport(Store store, std::string server, DocumentSink put_document, std::size_t batch)
        : m_store(std::move(store)), m_server(std::move(server)), m_put(std::move(put_document)), m_batch(batch) {}

    bool failed() const { return m_failure.has_value(); }

    void take(DocumentOutcome outcome) {
        using Kind = DocumentOutcome::Kind;
        switch (outcome.kind) {
        case Kind::Settled:
            m_settled.push_back(std::move(*outcome.settled));
            if (m_settled.size() >= m_batch) record();
            break;
        case Kind::Refused: m_invalid = true; break;
        case Kind::Later: m_later = outcome.problem; break;
        case Kind::Failed:
            if (!m_failure) m_failure = outcome.problem;
            break;
        }
    }

    // Records what is settled, then names the one problem of the pass.
    std::optional<SyncProblem> finish() {
        record();
        if (m_failure) return m_failure;
        if (m_invalid) return SyncProblem::Invalid;
        return m_later;
    }

private:
    // The settled documents merged into the local ones, with their receipts, in one transaction.
    void record() {
        if (m_settled.empty()) return;
        auto copies = std::exchange(m_settled, {});
        if (auto saved = m_store.container->save(); !saved) return take(failure_of(SyncProblem::Storage));
        auto driver = m_store.container->driver();
        auto recorded = record_receipts(**driver, copies, m_server);
        if (!recorded) return take(failure_of(SyncProblem::Storage));
        for (auto& merged : *recorded) {
            if (merged) m_put(std::move(*merged));
            else m_invalid = true;
        }
    }

    Store m_store;
    std::string m_server;
    DocumentSink m_put;
    std::size_t m_batch;
    std::vector<SettledCopy> m_settled;
    std::optional<SyncProblem> m_failure;
    std::optional<SyncProblem> m_later;
    bool m_invalid = false;
};

} // namespace pass_detail

SyncProblem problem_of(SyncErrorClass error_class) {
    static constexpr std::array<SyncProblem, 6> problems = {SyncProblem::Access, SyncProblem::Access,
                                                            SyncProblem::Quota,  SyncProblem::Network,
                                                            SyncProblem::Server, SyncProblem::Invalid};
    const auto index = static_cast<std::size_t>(error_class);
    return index < problems.size() ? problems[index] : SyncProblem::Server;
}

kuv::async::Flow<std::optional<SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                       DocumentSink put_document, PassOptions options) {
    using namespace pass_detail;
    const std::vector<std::string> root{std::string(remote_collection)};
    auto listed = co_await remote.list(root);
    if (!listed) {
        // Only a missing collection is made; its listing would be empty.
        const auto missing = listed.error().class_;
        if (missing != SyncErrorClass::NotFound && missing != SyncErrorClass::NotCollection) {
            co_return problem_of(missing);
        }
        auto ensured = co_await remote.ensure_collection(root);
        if (!ensured) co_return problem_of(ensured.error().class_);
        listed = std::vector<std::string>();
    }
    const std::string server = remote.id();
    auto validators = load_validators(*store.container, server);
    if (!validators) co_return SyncProblem::Storage;

    ShardPlan plan = local_plan(*validators);
    std::set<std::string, std::less<>> remote_shards;
    for (const auto& member : *listed) {
        const auto name = without_trailing_slashes(member);
        if (!is_shard_name(name)) continue;
        remote_shards.emplace(name);
        plan[std::string(name)];
    }

    std::vector<DueDocument> due;
    bool invalid = false;
    for (const auto& shard : plan) {
        std::vector<std::string> path{root.front(), shard.first};
        std::map<std::string, ListedAs> work;
        for (const auto& id : shard.second) work.emplace(id, ListedAs::Absent);
        if (!remote_shards.contains(shard.first)) {
            // A shard made just now holds none of the documents.
            auto made = co_await remote.ensure_collection(path);
            if (!made) co_return problem_of(made.error().class_);
        } else {
            auto entries = co_await remote.list_entries(path);
            if (!entries) co_return problem_of(entries.error().class_);
            for (const auto& entry : *entries) {
                if (!entry.name.ends_with(".json")) continue;
                const std::string stem = entry.name.substr(0, entry.name.size() - 5);
                if (!is_well_formed_id(stem) || stem.front() != shard.first.front()) {
                    invalid = true;
                    continue;
                }
                const auto known = validators->find(stem);
                const bool agreed = entry.etag && known != validators->end() && known->second == entry.etag;
                if (agreed) work.erase(stem);
                else work.insert_or_assign(stem, ListedAs::Present);
            }
        }
        for (auto& [id, seen] : work) due.push_back({path, id, seen});
    }

    PassReport report(store, server, std::move(put_document), options.receipt_batch);
    if (invalid) report.take({DocumentOutcome::Kind::Refused});
    kuv::async::InFlight<DocumentOutcome> window(options.in_flight);
    auto next = due.begin();
    while (true) {
        while (!report.failed() && next != due.end() && window.has_room()) {
            window.start(settle_document(remote, store, std::move(*next++)).boxed());
        }
        if (window.empty()) break;
        report.take(co_await window.next());
    }
    co_return report.finish();
}

} // namespace ostrel
