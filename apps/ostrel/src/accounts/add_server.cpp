#include <ostrel/accounts/accounts.hpp>
#include <ostrel/sync/sync_texts.hpp>

#include "accounts/flow_task.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/sync-webdav/dav_error_class.hpp>

namespace ostrel {

namespace {

using kuv::sync::SyncProblem;

// A refusal of the credentials is an access problem; a server that cannot be
// reached (or says it is unavailable) a network problem, not a server that
// lacks what a sync needs.
SyncProblem connection_problem(const kuv::webdav::DavError& error) {
    const auto status = error.status();
    if (status == 401 || status == 403) return SyncProblem::Access;
    if (kuv::sync::dav_error_class(error).class_ == kuv::sync::SyncErrorClass::Unavailable) return SyncProblem::Network;
    return SyncProblem::Server;
}

// The server's row (with a user name) or its removal (without one), after
// pending model edits; the server's receipts go either way.
PersistResult<void> write_server(const Store& store, std::string_view url, const std::optional<std::string>& username) {
    if (auto saved = store.container->save(); !saved) return saved;
    auto driver = store.container->driver();
    return set_server(**driver, url, username);
}

// The connection's outcome: every step after the connection test keeps what
// the earlier ones stored.
std::optional<SyncProblem> connect(const Scene& scene, const std::string& url, const std::string& username,
                                   const kuv::Secret& password) {
    const auto account = kuv::keychain::keychain_account(url, username);
    if (!kuv::keychain::Keychain::store(account, password, 0)) return SyncProblem::Credentials;
    const auto store = scene.store.get_untracked();
    if (!write_server(*store, url, username)) return SyncProblem::Storage;
    scene.credentials.update([&](Credentials& credentials) {
        credentials.insert_or_assign(ServerEntry{url, username}, password);
    });
    auto servers = load_servers(*store->container);
    if (!servers) return SyncProblem::Storage;
    scene.servers.set(std::move(*servers));
    return std::nullopt;
}

} // namespace

kuv::async::Flow<void> add_server(std::string url, std::string username, kuv::Secret password,
                                  std::unique_ptr<kuv::sync::DavRemoteStore> remote, Scene scene) {
    auto checked = co_await remote->client().check_server(false, true);
    if (!detail::scene_alive(scene)) co_return;
    std::optional<SyncProblem> problem;
    if (!checked) problem = connection_problem(checked.error());
    else problem = connect(scene, url, username, password);
    password.wipe();
    scene.syncing.set(false);
    if (problem) scene.sync_status.set(sync_problem_key(*problem));
    else start_sync(scene);
}

bool server_url_check(const Scene& scene, std::string_view url, std::string_view username,
                      const kuv::Secret& password) {
    if (scene.syncing.get_untracked()) return false;
    const auto user = kuv::utf8::trim(username);
    if (user.empty() || password.size() == 0) {
        scene.sync_status.set(sync_problem_key(SyncProblem::Credentials));
        return false;
    }
    auto remote = kuv::sync::build_remote_store(kuv::utf8::trim(url), user, password);
    if (!remote) {
        scene.sync_status.set(kuv::localization::localize("url_hint"));
        return false;
    }
    scene.syncing.set(true);
    scene.sync_status.set(kuv::localization::localize("checking"));
    std::string endpoint = (*remote)->id();
    kuv::task::spawn_flow(add_server(std::move(endpoint), std::string(user), password, std::move(*remote), scene));
    return true;
}

void remove_server(const Scene& scene, const std::string& url, const std::string& username) {
    if (scene.syncing.get_untracked()) return;
    const auto store = scene.store.get_untracked();
    auto removed = [&]() -> PersistResult<std::vector<ServerEntry>> {
        if (auto cleared = write_server(*store, url, std::nullopt); !cleared) return std::unexpected(cleared.error());
        return load_servers(*store->container);
    }();
    if (!removed) {
        scene.sync_status.set(sync_problem_key(SyncProblem::Storage));
        return;
    }
    scene.servers.set(std::move(*removed));
    // An entry already gone, or a keychain that cannot be reached, does not stop a removal.
    (void)kuv::keychain::Keychain::delete_entry(kuv::keychain::keychain_account(url, username));
    scene.credentials.update([&](Credentials& credentials) { credentials.erase(ServerEntry{url, username}); });
    scene.sync_status.set(kuv::localization::localize("disconnected"));
}

} // namespace ostrel
