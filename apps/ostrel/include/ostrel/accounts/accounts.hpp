// The planner's WebDAV servers: connecting one after a connection test (its
// app password goes to the keychain), disconnecting one, and syncing every
// connected server on demand, after local edits and about once a minute.
// Everything runs on the scene's thread; the tasks end once the scene's
// owner is gone. `Scene::syncing` keeps syncs, connections and removals from
// overlapping. Outcomes are texts in `Scene::sync_status`; nothing is logged.
//
//   server_url_check(scene, url, user, password, clear_password_field);
//   start_sync(scene);                 // the "Sync now" button
//   start_auto_sync(scene);            // once, when the window opens
//
// Decisions:
// - App passwords stay `Secret`s all the way: the scene's credentials, the
//   connect task's password, the keychain's answer (never copied into text).
//   A password found in the keychain is not remembered in the scene.
// - A connection test refused with 401 or 403 is an access problem; a server
//   certificate that could not be verified says so; one that could not reach
//   the server (a transfer failure, a restricted network, 5xx, 423 or 429: the
//   class `Unavailable`) says it was not reached; any other failure means the
//   server lacks what a sync needs. A failed connection stored nothing, so its
//   text never promises a retry.
// - A server is kept for one user. Connecting it as another user replaces the
//   earlier user's keychain entry and remembered password; disconnecting it
//   forgets every password remembered for it.
// - The tasks end at their next step once the scene's owner is gone, instead
//   of reading signals that went with it. The periodic sync asks the scene
//   to read its day clock again rather than writing the date itself, so
//   `today` has one writer.
// - The connect and disconnect actions live here, so the servers page only
//   binds them to its fields and buttons.
// - The page's password field keeps what was typed until the server is
//   connected (then it is emptied), not only until the connection test
//   starts: a connection refused for its address or its server can be tried
//   again without typing the password anew. Leaving the page wipes it.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/async/flow.hpp>
#include <kuv/base/secret.hpp>
#include <kuv/core/task.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

// Starts `sync_now` as a main-thread task unless a sync or connection runs or
// no server is connected; clears `sync_wanted` and shows "syncing".
void start_sync(const Scene& scene);

// Syncs every connected server (twice over when there are several, so that
// what one brought in reaches the others), with passwords from the scene or
// the keychain, then shows "synced" or the last server's problem.
kuv::async::Flow<void> sync_now(Scene scene);

// The connection task: the connection test on the server, then the password
// into the keychain, the server into the store and the scene's credentials
// (in place of those of an earlier user of the same server); then the first
// sync of every server, or the problem.
// `connected` runs once the server is connected, before that sync starts.
kuv::async::Flow<void> add_server(std::string url, std::string username, kuv::Secret password,
                                  std::unique_ptr<kuv::sync::DavRemoteStore> remote, Scene scene,
                                  std::function<void()> connected = {});

// The connect action: checks the inputs and starts `add_server`. True when
// the connection test started; false with the reason in `sync_status`, or
// while a sync runs. `connected` as for `add_server`: the page clears its
// password field there, so a refused connection leaves it to try again.
bool server_url_check(const Scene& scene, std::string_view url, std::string_view username,
                      const kuv::Secret& password, std::function<void()> connected = {});

// Disconnects a server: its receipts and row leave the store, its keychain
// entry and every password remembered for it go. The documents stay on this device.
void remove_server(const Scene& scene, const std::string& url, const std::string& username);

// Starts the periodic sync: a sync now, then every 5 s the scene reads its
// date again and a sync starts while `sync_wanted` is set or on every twelfth tick.
kuv::TaskId start_auto_sync(Scene scene);

} // namespace ostrel
