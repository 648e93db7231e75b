// The part of the planner's scene that the server accounts and the sync tasks
// read and write: copies of the scene's signal handles and its document
// update. Writes land in the scene's own signals; the views follow them.
//
//   auto sync = SyncScene::create(store, *load_servers(*store.container), put_document);
//   start_sync(sync);
#pragma once

#include <ostrel/store/store.hpp>
#include <ostrel/sync/sync_pass.hpp>

#include <kuv/base/secret.hpp>
#include <kuv/reactive/signal.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// A connected server: its endpoint URL and the user name.
using ServerKey = std::pair<std::string, std::string>;
// The connected servers in URL order, as the store lists them.
using ServerList = std::vector<ServerKey>;
// App passwords of the servers connected in this process; never written anywhere.
using PasswordCache = std::map<ServerKey, kuv::Secret>;

struct SyncScene {
    Store store;
    kuv::Signal<ServerList> servers;
    kuv::Signal<bool> syncing;             // a sync or a connection test runs
    kuv::Signal<PasswordCache> passwords;
    kuv::Signal<bool> changed;             // set by local edits, cleared when a sync starts
    kuv::Signal<std::string> sync_status;  // the line under the server list
    kuv::Signal<std::string> today;        // "YYYY-MM-DD", refreshed by the periodic sync
    DocumentSink put_document;

    // New signals under the current owner: the servers given, nothing
    // syncing, no passwords, nothing changed, no status, today's date.
    static SyncScene create(Store store, ServerList servers, DocumentSink put_document);
};

} // namespace ostrel
