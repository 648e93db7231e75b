/*
 * Runs one background sync of the scene's documents with its servers. `start_sync` lets one run go
 * at a time and spawns `sync_now`, which works in two stages: it finds a password and builds a
 * remote store for each server, then sweeps over the stores it could build. A server that fails is
 * passed over without ending the run, and the last problem met becomes the closing status. The
 * scene can go away during an await, so both awaits are followed by a check before it is used
 * again.
 */
#include <ostrel/accounts/accounts.hpp>
#include <ostrel/sync/sync_pass.hpp>
#include <ostrel/sync/sync_texts.hpp>

#include "accounts/flow_task.hpp"

#include <kuv/localization/lookup.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

using kuv::sync::SyncProblem;

namespace detail {

// Held across the awaits of `sync_now`, so outside the anonymous namespace.
struct ServerProblem {
    std::string url;
    SyncProblem problem;
};

struct ServerStore {
    std::string url;
    std::unique_ptr<kuv::sync::DavRemoteStore> remote;
};

} // namespace detail

namespace {

std::optional<kuv::Secret> remembered_password(const Scene& scene, const ServerEntry& server) {
    return scene.credentials.with_untracked([&](const Credentials& credentials) -> std::optional<kuv::Secret> {
        const auto found = credentials.find(server);
        if (found == credentials.end()) return std::nullopt;
        return found->second;
    });
}

} // namespace

void start_sync(const Scene& scene) {
    if (scene.syncing.get_untracked()) return;
    if (scene.servers.with_untracked([](const std::vector<ServerEntry>& servers) { return servers.empty(); })) return;
    // Set before the task is spawned, so a second call returns at the first guard. `sync_wanted`
    // is cleared only past both guards: it keeps its value when a run is under way or there are no
    // servers.
    scene.syncing.set(true);
    scene.sync_wanted.set(false);
    scene.sync_status.set(kuv::localization::localize("syncing"));
    // The task, and whatever it creates while it runs, belongs to the scene,
    // not to the page or handler that started it.
    kuv::with_owner(scene.owner, [&] { kuv::task::spawn_flow(sync_now(scene)); });
}

kuv::async::Flow<void> sync_now(Scene scene) {
    const std::vector<ServerEntry> servers = scene.servers.get_untracked();
    const Store store = *scene.store.get_untracked();
    // A pass can deliver documents between the checks below, so the sink makes its own and drops
    // what comes after the scene is gone.
    const DocumentSink put_document = [scene](Document document) {
        if (detail::scene_alive(scene)) scene.put_document(std::move(document));
    };
    std::optional<detail::ServerProblem> last_problem;
    std::vector<detail::ServerStore> stores;
    for (const auto& server : servers) {
        auto password = remembered_password(scene, server);
        if (!password) {
            // A password found here is not remembered: the keychain stays the one place that keeps it.
            auto found = co_await detail::look_up_password(kuv::keychain::keychain_account(server.first, server.second),
                                                           kuv::localization::localize("credential_reason"));
            if (!detail::scene_alive(scene)) co_return;
            // A failed lookup and a password that is not text both count as a credentials problem.
            if (!found || !found->as_text()) {
                last_problem = detail::ServerProblem{server.first, SyncProblem::Credentials};
                continue;
            }
            password = std::move(*found);
        }
        auto remote = kuv::sync::build_remote_store(server.first, server.second, std::move(*password));
        if (!remote) {
            last_problem = detail::ServerProblem{server.first, remote.error()};
            continue;
        }
        stores.push_back(detail::ServerStore{server.first, std::move(*remote)});
    }

    // A second sweep carries what a later server brought in to the earlier ones.
    ServerMemories memories = scene.server_memories.get_untracked();
    // Two stores make four passes; with none, the single sweep does nothing and the status tells
    // the last problem.
    const int sweeps = stores.size() >= 2 ? 2 : 1;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (auto& server : stores) {
            auto problem = co_await sync_pass(*server.remote, store, put_document, memories[server.url]);
            if (!detail::scene_alive(scene)) co_return;
            // A problem from the first sweep is still reported when the second sweep succeeds.
            if (problem) last_problem = detail::ServerProblem{server.url, *problem};
        }
    }
    // Put back once, after all passes: a run cut short by the scene's end stores nothing here.
    scene.server_memories.set(std::move(memories));

    scene.sync_status.set(last_problem
                              ? server_problem_text(sync_problem_key(last_problem->problem), last_problem->url).resolve()
                              : kuv::localization::localize("synced"));
    scene.syncing.set(false);
}

} // namespace ostrel
