#include <ostrel/sync/sync_pass.hpp>

#include "remote_text.hpp"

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

PersistResult<Document> merge_settled(const Store& store, const Document& settled, std::string_view server,
                                      std::string_view validator) {
    if (auto saved = store.container->save(); !saved) return std::unexpected(saved.error());
    auto driver = store.container->driver();
    return record_receipts(**driver, settled, server, validator);
}

// Whether the store refused the document itself, as unreadable where it is
// stored or grown too large by the merge, rather than failing to work: that
// is one document's problem, and the pass goes on with the others.
bool refused_document(const kuv::persistence::PersistenceError& error) {
    return error.code == StoreError::InvalidDocument || error.code == StoreError::TooLarge;
}

} // namespace

SyncProblem problem_of(SyncErrorClass error_class) {
    static constexpr std::array<SyncProblem, 6> problems = {SyncProblem::Access, SyncProblem::Access,
                                                            SyncProblem::Quota,  SyncProblem::Network,
                                                            SyncProblem::Server, SyncProblem::Invalid};
    const auto index = static_cast<std::size_t>(error_class);
    return index < problems.size() ? problems[index] : SyncProblem::Server;
}

kuv::async::Flow<std::optional<SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                       DocumentSink put_document) {
    const std::vector<std::string> root{std::string(remote_collection)};
    auto ensured = co_await remote.ensure_collection(root);
    if (!ensured) co_return problem_of(ensured.error().class_);
    const std::string server = remote.id();
    auto validators = load_validators(*store.container, server);
    if (!validators) co_return SyncProblem::Storage;

    ShardPlan plan = local_plan(*validators);
    auto listed = co_await remote.list(root);
    if (!listed) co_return problem_of(listed.error().class_);
    std::set<std::string, std::less<>> remote_shards;
    for (const auto& member : *listed) {
        const auto name = without_trailing_slashes(member);
        if (!is_shard_name(name)) continue;
        remote_shards.emplace(name);
        plan[std::string(name)];
    }

    bool invalid = false;
    for (const auto& shard : plan) {
        const std::vector<std::string> path{root.front(), shard.first};
        if (!remote_shards.contains(shard.first)) {
            auto made = co_await remote.ensure_collection(path);
            if (!made) co_return problem_of(made.error().class_);
        }
        auto entries = co_await remote.list_entries(path);
        if (!entries) co_return problem_of(entries.error().class_);

        std::set<std::string> work = shard.second;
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
            else work.insert(stem);
        }

        for (const auto& id : work) {
            auto local = load_local(store, id);
            if (!local) {
                if (!refused_document(local.error())) co_return SyncProblem::Storage;
                invalid = true;
                continue;
            }
            auto settled = co_await sync_document(remote, path, id, std::move(*local));
            if (!settled) {
                if (settled.error().class_ != SyncErrorClass::Invalid) co_return problem_of(settled.error().class_);
                invalid = true;
                continue;
            }
            auto parsed = Document::from_json(id, text_of(settled->body));
            if (!parsed) co_return SyncProblem::Invalid;
            auto merged = merge_settled(store, *parsed, server, settled->etag);
            if (!merged) {
                if (!refused_document(merged.error())) co_return SyncProblem::Storage;
                invalid = true;
                continue;
            }
            put_document(std::move(*merged));
        }
    }
    if (invalid) co_return SyncProblem::Invalid;
    co_return std::nullopt;
}

} // namespace ostrel
