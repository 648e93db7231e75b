// One pass of the planner's documents against one server's remote store:
// what either side changed since the last agreement (the receipts) is read,
// merged and written back under an entity-tag precondition, and each settled
// document is merged into the local database, which records a receipt when
// both sides then agree. Nothing is ever deleted on the server.
//
//   auto problem = co_await sync_pass(remote, store, [&](Document doc) { scene.put_document(doc); });
//   if (problem) show(server_problem_text(sync_problem_key(*problem), remote.id()));
//
// Remote layout, relative to the server's endpoint: the collection
// "ostrel-v1", in it one shard collection per first character of the ids
// ("0" to "f"), in a shard the file "{id}.json" holding the document's JSON.
//
// Decisions: a stored row whose id is no planner id has no shard and is left
// out (it cannot be loaded as a document either); any member of "ostrel-v1"
// named by one hexadecimal digit counts as a shard, so a file of that name
// ends the pass with the problem of its listing. A document the store
// refuses, stored here unreadable or merged past the size limit of the JSON
// form, is left as it is on both sides and the pass goes on with the others,
// then reports `Invalid`. The pass is a `Flow`: each
// remote operation is awaited in turn, and the driver's borrow never spans an
// await.
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/store/store.hpp>

#include <kuv/async/flow.hpp>
#include <kuv/sync/remote_store.hpp>
#include <kuv/sync/sync_problem.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::string_view remote_collection = "ostrel-v1";

// Where a document that a pass merged goes: the scene's documents.
using DocumentSink = std::function<void(Document)>;

// Completes with nothing when every due document was settled, else with
// the one problem to show for this server. The remote store is borrowed
// until the pass completes or is dropped; receipts and local saves made
// before an early end stay.
kuv::async::Flow<std::optional<kuv::sync::SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                                  DocumentSink put_document);

// Reads the server's copy of one document, merges it with the local one and
// writes the merge back while the server's copy is unchanged, until the
// server holds the merged text (at most 8 attempts). Completes with the
// server's settled copy; `Invalid` when a copy cannot be used or the document
// exists on neither side, `Unavailable` when the attempts are spent.
kuv::async::Flow<kuv::sync::RemoteResult<kuv::sync::RemoteFile>>
sync_document(kuv::sync::RemoteStore& remote, std::vector<std::string> path, std::string id,
              std::optional<Document> local);

// The problem shown for a remote store's error class.
kuv::sync::SyncProblem problem_of(kuv::sync::SyncErrorClass error_class);

} // namespace ostrel
