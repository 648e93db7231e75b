#include <ostrel/accounts/accounts.hpp>
#include <ostrel/sync/sync_texts.hpp>

#include "accounts/flow_task.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/sync-webdav/dav_error_class.hpp>

namespace ostrel {

namespace {

using kuv::sync::SyncProblem;

// Why the connection test failed, as the status line says it. Nothing was
// stored, so nothing will retry and no text says so; a certificate the client
// does not trust is named, since no retry or other password mends it.
std::string connection_failure_text(const kuv::webdav::DavError& error) {
    const auto status = error.status();
    if (status == 401 || status == 403) return sync_problem_key(SyncProblem::Access);
    const auto error_class = kuv::sync::dav_error_class(error).class_;
    if (error_class == kuv::sync::SyncErrorClass::Untrusted) return kuv::localization::localize("connect_certificate");
    if (error_class == kuv::sync::SyncErrorClass::Unavailable) return kuv::localization::localize("connect_unreachable");
    return sync_problem_key(SyncProblem::Server);
}

// The server's row (with a user name) or its removal (without one), after
// pending model edits; the server's receipts go either way.
PersistResult<void> write_server(const Store& store, std::string_view url, const std::optional<std::string>& username) {
    if (auto saved = store.container->save(); !saved) return saved;
    auto driver = store.container->driver();
    return set_server(**driver, url, username);
}

// The user the server is stored with, if it is.
PersistResult<std::optional<std::string>> stored_user(const Store& store, std::string_view url) {
    auto servers = load_servers(*store.container);
    if (!servers) return std::unexpected(servers.error());
    for (auto& [stored_url, user] : *servers) {
        if (stored_url == url) return std::move(user);
    }
    return std::nullopt;
}

// Drops every password of the server, whichever user it was kept for.
void forget_server(Credentials& credentials, std::string_view url) {
    std::erase_if(credentials, [&](const auto& entry) { return entry.first.first == url; });
}

// An entry already gone, or a keychain that cannot be reached, stops nothing.
void delete_keychain_entry(std::string_view url, std::string_view username) {
    (void)kuv::keychain::Keychain::delete_entry(kuv::keychain::keychain_account(url, username));
}

// The connection's outcome. A server is kept for one user: connecting it as
// another replaces the earlier user's keychain entry and password, and an
// entry stored for a row that could not be written is taken back.
std::optional<SyncProblem> connect(const Scene& scene, const std::string& url, const std::string& username,
                                   const kuv::Secret& password) {
    const auto store = scene.store.get_untracked();
    const auto previous = stored_user(*store, url);
    if (!previous) return SyncProblem::Storage;
    const auto account = kuv::keychain::keychain_account(url, username);
    if (!kuv::keychain::Keychain::store(account, password, 0)) return SyncProblem::Credentials;
    if (!write_server(*store, url, username)) {
        if (*previous != username) delete_keychain_entry(url, username);
        return SyncProblem::Storage;
    }
    if (*previous && **previous != username) delete_keychain_entry(url, **previous);
    scene.credentials.update([&](Credentials& credentials) {
        forget_server(credentials, url);
        credentials.insert_or_assign(ServerEntry{url, username}, password);
    });
    // The connection test has just seen strong tags.
    scene.server_memories.update([&](ServerMemories& memories) { memories.erase(url); });
    auto servers = load_servers(*store->container);
    if (!servers) return SyncProblem::Storage;
    scene.servers.set(std::move(*servers));
    return std::nullopt;
}

} // namespace

kuv::async::Flow<void> add_server(std::string url, std::string username, kuv::Secret password,
                                  std::unique_ptr<kuv::sync::DavRemoteStore> remote, Scene scene,
                                  std::function<void()> connected) {
    using kuv::webdav::ConditionalWrites, kuv::webdav::MissingCollection;
    auto checked = co_await remote->client().check_server(MissingCollection::Fail, ConditionalWrites::Checked);
    if (!detail::scene_alive(scene)) co_return;
    std::optional<std::string> failure;
    if (!checked) failure = connection_failure_text(checked.error());
    else if (const auto problem = connect(scene, url, username, password)) failure = sync_problem_key(*problem);
    password.wipe();
    scene.syncing.set(false);
    if (failure) {
        scene.sync_status.set(std::move(*failure));
        co_return;
    }
    if (connected) connected();
    start_sync(scene);
}

bool server_url_check(const Scene& scene, std::string_view url, std::string_view username,
                      const kuv::Secret& password, std::function<void()> connected) {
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
    kuv::with_owner(scene.owner, [&] {
        kuv::task::spawn_flow(
            add_server(std::move(endpoint), std::string(user), password, std::move(*remote), scene, std::move(connected)));
    });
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
    delete_keychain_entry(url, username);
    scene.credentials.update([&](Credentials& credentials) { forget_server(credentials, url); });
    scene.server_memories.update([&](ServerMemories& memories) { memories.erase(url); });
    scene.sync_status.set(kuv::localization::localize("disconnected"));
}

} // namespace ostrel
