/*
 * Brings the local documents and a server's copies into agreement, one pass at a time. The pass
 * lists the remote collection, loads the entity tags kept in receipts, lists the one-character
 * shards, and compares tags to find the documents that are due. Several of those settle at once
 * through sync_document, and their outcomes flow into one PassReport, which records receipts in
 * batches, hands merged documents to the sink and reduces everything to one problem or none. After
 * a failure no new work starts, but work in flight is still awaited and taken into account.
 */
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

// Exactly one lower-case hex digit: "3" and "c" pass, while "C", "g", "10" and an empty name do
// not.
bool is_shard_name(std::string_view name) {
    return name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'a' && name[0] <= 'f'));
}

// A collection may be listed with a slash at its end, so "a/" becomes "a". The result is a view
// into the caller's string and must not outlive it.
std::string_view without_trailing_slashes(std::string_view name) {
    while (name.ends_with('/')) name.remove_suffix(1);
    return name;
}

// Every local id, in the shard of its first character. Rows whose id is no
// planner id cannot be documents and would have no shard.
using Validators = std::map<std::string, std::optional<std::string>, std::less<>>;

ShardPlan local_plan(const Validators& validators) {
    ShardPlan plan;
    for (const auto& entry : validators) {
        // The shard is the id's first character, so an id starting with "3f" is planned under "3".
        if (is_well_formed_id(entry.first)) plan[entry.first.substr(0, 1)].insert(entry.first);
    }
    return plan;
}

// The local document as it is now, the user's latest edits included.
PersistResult<std::optional<Document>> load_local(const Store& store, std::string_view id) {
    // Edits still pending in the container must reach the database first, because load_document
    // reads through the driver.
    if (auto saved = store.container->save(); !saved) return std::unexpected(saved.error());
    auto driver = store.container->driver();
    return load_document(**driver, id);
}

} // namespace

// Types the pass's coroutine frame holds need linkage of their own.
namespace pass_detail {

struct DueDocument {
    std::vector<std::string> path;
    std::string id;
    // Absent lets sync_document skip its first read when there is a local document to write.
    ListedAs listed;
};

// The entity tags a document's answers carried.
enum class Tags : std::uint8_t { Unseen, Weak, Strong };

// What became of one due document.
struct DocumentOutcome {
    enum class Kind : std::uint8_t { Settled, Refused, Later, Failed };
    Kind kind;
    // Filled for Settled, where PassReport::take dereferences it without a check.
    std::optional<SettledCopy> settled = std::nullopt;
    SyncProblem problem = SyncProblem::Server; // of `Later` and `Failed`
    Tags tags = Tags::Unseen;
};

// A shard's listing; none for a shard made just now, which holds nothing.
struct ShardListing {
    // Carried in the result so that list_shards can file a finished listing without knowing which
    // start it belongs to.
    std::string shard;
    std::optional<std::vector<kuv::sync::CollectionEntry>> entries;
};

kuv::async::Flow<kuv::sync::RemoteResult<ShardListing>> list_shard(kuv::sync::RemoteStore& remote,
                                                                  std::vector<std::string> path, bool exists) {
    // The last path component is the shard's name, so the path must not be empty.
    ShardListing listing{path.back(), std::nullopt};
    if (!exists) {
        auto made = co_await remote.ensure_collection(path);
        if (!made) co_return std::unexpected(std::move(made.error()));
        co_return listing;
    }
    auto entries = co_await remote.list_entries(path);
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    listing.entries = std::move(*entries);
    co_return listing;
}

// The members of the remote collection, made first when it is missing
// (its listing would then be empty).
kuv::async::Flow<kuv::sync::RemoteResult<std::vector<std::string>>> list_root(kuv::sync::RemoteStore& remote) {
    const std::vector<std::string> root{std::string(remote_collection)};
    auto listed = co_await remote.list(root);
    if (listed) co_return listed;
    const auto missing = listed.error().class_;
    // Just these two errors mean that the collection has to be made; any other goes back to the
    // caller, and nothing is created on the server.
    if (missing != SyncErrorClass::NotFound && missing != SyncErrorClass::NotCollection) co_return listed;
    auto ensured = co_await remote.ensure_collection(root);
    if (!ensured) co_return std::unexpected(std::move(ensured.error()));
    co_return std::vector<std::string>();
}

using ShardIds = std::vector<std::pair<std::string, std::set<std::string>>>;
using ShardListings = std::map<std::string, ShardListing>;

// Every shard listed, or made when the server has none of that name, a
// window of them at a time; the first failure is the problem.
kuv::async::Flow<std::expected<ShardListings, SyncProblem>>
list_shards(kuv::sync::RemoteStore& remote, const ShardIds& shards, const std::set<std::string, std::less<>>& existing,
            std::size_t window) {
    ShardListings listings;
    std::optional<SyncProblem> failure;
    kuv::async::InFlight<kuv::sync::RemoteResult<ShardListing>> listing(window);
    for (auto next = shards.begin();;) {
        // After a failure no further listing starts, but the outer loop runs on until those in
        // flight have been awaited.
        for (; !failure && next != shards.end() && listing.has_room(); ++next) {
            std::vector<std::string> path{std::string(remote_collection), next->first};
            listing.start(list_shard(remote, std::move(path), existing.contains(next->first)).boxed());
        }
        if (listing.empty()) break;
        auto listed = co_await listing.next();
        if (listed) listings.emplace(listed->shard, std::move(*listed));
        else failure = failure.value_or(problem_of(listed.error().class_));
    }
    if (failure) co_return std::unexpected(*failure);
    co_return listings;
}

// Appends the shard's due documents: every local one the listing does not
// show with the tag of its receipt, and every listed one without a receipt.
// A member no planner file could be raises `invalid`.
void add_due(const ShardListing& listing, const std::set<std::string>& local_ids, const Validators& validators,
             std::vector<DueDocument>& due, bool& invalid) {
    std::map<std::string, ListedAs> work;
    // Each local id starts out as absent from the server, and the listing then corrects that. With
    // A and B local, and a listing that shows A under its receipt's tag and a new C, A is erased,
    // B stays Absent to be uploaded, and C is added as Present.
    for (const auto& id : local_ids) work.emplace(id, ListedAs::Absent);
    for (const auto& entry : listing.entries.value_or(std::vector<kuv::sync::CollectionEntry>{})) {
        if (!entry.name.ends_with(".json")) continue;
        const std::string stem = entry.name.substr(0, entry.name.size() - 5);
        // A file in another shard than its first character names is refused too: the work map
        // covers one shard only, so the same id could otherwise become due twice in a pass.
        if (!is_well_formed_id(stem) || stem.front() != listing.shard.front()) {
            invalid = true;
            continue;
        }
        const auto known = validators.find(stem);
        // The listed tag must exist before it is compared, since two missing tags would compare
        // equal and pass for agreement.
        const bool agreed = entry.etag && known != validators.end() && known->second == entry.etag;
        if (agreed) work.erase(stem);
        else work.insert_or_assign(stem, ListedAs::Present);
    }
    const std::vector<std::string> path{std::string(remote_collection), listing.shard};
    for (auto& [id, seen] : work) due.push_back({path, id, seen});
}

DocumentOutcome failure_of(SyncProblem problem) { return {.kind = DocumentOutcome::Kind::Failed, .problem = problem}; }

// Store and due document are taken by value because the coroutine frame keeps them across its
// suspensions; the remote is a reference and must outlive the flow. The local copy is loaded here
// rather than during planning, so edits made while the shards were listed take part.
kuv::async::Flow<DocumentOutcome> settle_document(kuv::sync::RemoteStore& remote, Store store, DueDocument due) {
    using Kind = DocumentOutcome::Kind;
    auto local = load_local(store, due.id);
    // A refused document leaves the rest of the pass running, whereas any other storage error
    // fails the pass.
    if (!local) co_return is_document_refusal(local.error()) ? DocumentOutcome{Kind::Refused} : failure_of(SyncProblem::Storage);
    auto settled = co_await sync_document(remote, std::move(due.path), due.id, std::move(*local), due.listed);
    if (!settled) {
        switch (settled.error().class_) {
        case SyncErrorClass::Invalid: co_return DocumentOutcome{Kind::Refused};
        // Not a failure: the pass goes on, and the weak tag counts towards the tally in
        // ServerMemory.
        case SyncErrorClass::Unsettled:
            co_return DocumentOutcome{.kind = Kind::Later, .problem = SyncProblem::Pending, .tags = Tags::Weak};
        default: co_return failure_of(problem_of(settled.error().class_));
        }
    }
    auto parsed = Document::from_json(due.id, text_of(settled->body));
    if (!parsed) co_return failure_of(SyncProblem::Invalid);
    // A settled copy without a tag is one for which the server gave no strong tag.
    const auto tags = settled->etag ? Tags::Strong : Tags::Weak;
    co_return DocumentOutcome{
        .kind = Kind::Settled, .settled = SettledCopy{std::move(*parsed), std::move(settled->etag)}, .tags = tags};
}

// The documents of the pass in flight, and what their outcomes add up to.
class PassReport {
public:
    PassReport(Store store, std::string server, DocumentSink put_document, std::size_t batch, ServerMemory& memory)
        : m_store(std::move(store)), m_server(std::move(server)), m_put(std::move(put_document)), m_batch(batch),
          m_memory(memory) {}

    bool failed() const { return m_failure.has_value(); }

    void take(DocumentOutcome outcome) {
        using Kind = DocumentOutcome::Kind;
        // Tags are noted before the kind is looked at, so a document put off for later counts as
        // well.
        m_weak_seen = m_weak_seen || outcome.tags == Tags::Weak;
        m_strong_seen = m_strong_seen || outcome.tags == Tags::Strong;
        switch (outcome.kind) {
        case Kind::Settled:
            m_settled.push_back(std::move(*outcome.settled));
            // With a batch of 20, the twentieth settled document triggers the transaction; a batch
            // of 0 or 1 records each document by itself.
            if (m_settled.size() >= m_batch) record();
            break;
        case Kind::Refused: m_invalid = true; break;
        case Kind::Later: m_later = outcome.problem; break;
        case Kind::Failed:
            // The first failure is the one reported; later ones are dropped.
            if (!m_failure) m_failure = outcome.problem;
            break;
        }
    }

    // Records what is settled, then names the one problem of the pass.
    std::optional<SyncProblem> finish() {
        // Recording comes first because it can itself raise a failure or an invalid document,
        // which the checks below must see.
        record();
        // One strong tag clears the count even beside weak ones, and a pass that saw no tags
        // leaves it alone: weak, nothing due, weak counts as 2.
        if (m_strong_seen) m_memory.weak_tag_passes = 0;
        else if (m_weak_seen) ++m_memory.weak_tag_passes;
        // From here on the order is the ranking: a failure hides an invalid document, which hides
        // the weak-tag verdict, which hides a document put off for later.
        if (m_failure) return m_failure;
        if (m_invalid) return SyncProblem::Invalid;
        if (m_memory.weak_tag_passes >= weak_passes_tolerated) return SyncProblem::Server;
        return m_later;
    }

private:
    // The settled documents merged into the local ones, with their receipts, in one transaction.
    void record() {
        if (m_settled.empty()) return;
        // The list is emptied before anything can fail, so a batch is attempted once and finish()
        // does not record it again.
        auto copies = std::exchange(m_settled, {});
        if (auto saved = m_store.container->save(); !saved) return take(failure_of(SyncProblem::Storage));
        auto driver = m_store.container->driver();
        auto recorded = record_receipts(**driver, copies, m_server);
        if (!recorded) return take(failure_of(SyncProblem::Storage));
        for (auto& merged : *recorded) {
            // One document that could not be merged marks the pass invalid, while the others of
            // its batch still reach the sink.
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
    // Owned by the caller and must outlive the report; it carries the weak-tag count from pass to
    // pass.
    ServerMemory& m_memory;
    std::optional<SyncProblem> m_later;
    bool m_invalid = false;
    bool m_weak_seen = false;
    bool m_strong_seen = false;
};

} // namespace pass_detail

SyncProblem problem_of(SyncErrorClass error_class) {
    // Indexed by the numeric value of SyncErrorClass, so the entries must follow that enum's
    // order: value 2 gives Quota and value 3 gives Network. Values past the table become Server.
    static constexpr std::array<SyncProblem, 6> problems = {SyncProblem::Access, SyncProblem::Access,
                                                            SyncProblem::Quota,  SyncProblem::Network,
                                                            SyncProblem::Server, SyncProblem::Invalid};
    if (error_class == SyncErrorClass::Untrusted) return SyncProblem::Certificate;
    const auto index = static_cast<std::size_t>(error_class);
    return index < problems.size() ? problems[index] : SyncProblem::Server;
}

kuv::async::Flow<std::optional<SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                       DocumentSink put_document, PassOptions options) {
    // No count carries over from an earlier pass. The inner pass holds a reference to this local,
    // so it is awaited here, which keeps this frame alive until it ends.
    ServerMemory forgotten;
    co_return co_await sync_pass(remote, std::move(store), std::move(put_document), forgotten, options);
}

kuv::async::Flow<std::optional<SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                       DocumentSink put_document, ServerMemory& memory,
                                                       PassOptions options) {
    using namespace pass_detail;
    auto listed = co_await list_root(remote);
    if (!listed) co_return problem_of(listed.error().class_);
    const std::string server = remote.id();
    auto validators = load_validators(*store.container, server);
    if (!validators) co_return SyncProblem::Storage;

    ShardPlan plan = local_plan(*validators);
    std::set<std::string, std::less<>> remote_shards;
    for (const auto& member : *listed) {
        const auto name = without_trailing_slashes(member);
        if (!is_shard_name(name)) continue;
        remote_shards.emplace(name);
        // The lookup alone adds a shard that has no local documents, so its remote files are
        // listed too; a shard already planned keeps its ids.
        plan[std::string(name)];
    }
    const ShardIds shards(plan.begin(), plan.end());
    auto listings = co_await list_shards(remote, shards, remote_shards, options.in_flight);
    if (!listings) co_return listings.error();

    std::vector<DueDocument> due;
    bool invalid = false;
    // The lookup cannot miss, because list_shards returns either an entry for each planned shard
    // or a problem.
    for (const auto& [shard, local_ids] : shards) add_due(listings->at(shard), local_ids, *validators, due, invalid);

    PassReport report(store, server, std::move(put_document), options.receipt_batch, memory);
    // An unusable member is reported at the end but does not keep the due documents from settling.
    if (invalid) report.take({DocumentOutcome::Kind::Refused});
    kuv::async::InFlight<DocumentOutcome> settling(options.in_flight);
    for (auto next = due.begin();;) {
        for (; !report.failed() && next != due.end() && settling.has_room(); ++next) {
            settling.start(settle_document(remote, store, std::move(*next)).boxed());
        }
        if (settling.empty()) break;
        // Outcomes are taken one at a time, so a batch is recorded between two awaits, and
        // documents that settle after a failure still get their receipts in finish().
        report.take(co_await settling.next());
    }
    co_return report.finish();
}

} // namespace ostrel
