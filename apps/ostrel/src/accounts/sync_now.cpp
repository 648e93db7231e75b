#include <ostrel/accounts/accounts.hpp>
#include <ostrel/sync/sync_texts.hpp>

#include "flow_task.hpp"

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

std::optional<kuv::Secret> cached_password(const SyncScene& scene, const ServerKey& server) {
    return scene.passwords.with_untracked([&](const PasswordCache& cache) -> std::optional<kuv::Secret> {
        const auto found = cache.find(server);
        if (found == cache.end()) return std::nullopt;
        return found->second;
    });
}

} // namespace

void start_sync(const SyncScene& scene) {
    if (scene.syncing.get_untracked()) return;
    if (scene.servers.with_untracked([](const ServerList& servers) { return servers.empty(); })) return;
    scene.syncing.set(true);
    scene.changed.set(false);
    scene.sync_status.set(kuv::localization::localize("syncing"));
    detail::spawn_flow(sync_now(scene));
}

kuv::async::Flow<void> sync_now(SyncScene scene) {
    const ServerList servers = scene.servers.get_untracked();
    std::optional<detail::ServerProblem> last_problem;
    std::vector<detail::ServerStore> stores;
    for (const auto& server : servers) {
        auto password = cached_password(scene, server);
        if (!password) {
            // A password found here is not cached: the keychain stays the one place that keeps it.
            auto found = co_await detail::look_up_password(kuv::keychain::keychain_account(server.first, server.second),
                                                           kuv::localization::localize("credential_reason"));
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
    const int sweeps = stores.size() >= 2 ? 2 : 1;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (auto& server : stores) {
            auto problem = co_await sync_pass(*server.remote, scene.store, scene.put_document);
            if (problem) last_problem = detail::ServerProblem{server.url, *problem};
        }
    }

    scene.sync_status.set(last_problem
                              ? server_problem_text(sync_problem_key(last_problem->problem), last_problem->url).resolve()
                              : kuv::localization::localize("synced"));
    scene.syncing.set(false);
}

} // namespace ostrel
