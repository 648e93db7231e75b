// The planner's WebDAV servers: connecting one after a connection test (its
// app password goes to the keychain), disconnecting one, and syncing every
// connected server on demand, after local edits and about once a minute.
// Everything runs on the main thread as main-thread tasks; `syncing` keeps
// syncs, connections and removals from overlapping. Outcomes are texts in
// `sync_status`; nothing is logged.
//
//   if (server_url_check(sync, url, user, password)) clear_password_field();
//   start_sync(sync);                 // the "Sync now" button
//   start_auto_sync(sync);            // once, when the window opens
#pragma once

#include <ostrel/accounts/sync_scene.hpp>

#include <kuv/async/flow.hpp>
#include <kuv/base/secret.hpp>
#include <kuv/core/task.hpp>
#include <kuv/sync_webdav/dav_remote_store.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

// Starts `sync_now` unless a sync or connection runs or no server is
// connected; clears `changed` and shows "syncing".
void start_sync(const SyncScene& scene);

// Syncs every connected server (twice over when there are several, so that
// what one brought in reaches the others), with passwords from memory or the
// keychain, then shows "synced" or the last server's problem.
kuv::async::Flow<void> sync_now(SyncScene scene);

// The connection task: the connection test on the server, then the password
// into the keychain, the server into the store and the password cache; then
// the first sync of every server, or the problem.
kuv::async::Flow<void> add_server(std::string url, std::string username, kuv::Secret password,
                                  std::unique_ptr<kuv::sync::DavRemoteStore> remote, SyncScene scene);

// The connect action: checks the inputs and starts `add_server`. True when
// the connection test started (the caller then clears its password field);
// false with the reason in `sync_status`, or while a sync runs.
bool server_url_check(const SyncScene& scene, std::string_view url, std::string_view username,
                      const kuv::Secret& password);

// Disconnects a server: its receipts and row leave the store, its keychain
// entry and cached password go. The documents stay on this device.
void remove_server(const SyncScene& scene, const std::string& url, const std::string& username);

// Starts the periodic sync: a sync now, then every 5 s the date is refreshed
// and a sync starts after a local edit or on every twelfth tick. Never ends.
kuv::TaskId start_auto_sync(SyncScene scene);

} // namespace ostrel
