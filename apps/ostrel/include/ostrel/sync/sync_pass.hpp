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
// then reports `Invalid`. A document the server tags only weakly (as some
// servers do for a moment after a write), or that another writer keeps
// changing, waits for the next pass while the pass goes on; the pass then
// reports `Pending` or `Network`. An edit the server took under its
// precondition has arrived even when the read-back is tagged only weakly:
// it is merged here without a receipt and waits for nothing, and the next
// pass reads it once more for its tag. A server that shows weak tags and no
// strong one pass after pass (`weak_passes_tolerated`) never takes an edit,
// since a write needs a strong tag to be conditioned on; it is reported as
// the server it is (`Server`), as the connection test would. Any other
// failure ends the pass once the documents in flight have finished.
//
// A write answered with a strong tag is not read back: that tag names the
// body exactly as sent, and becomes the receipt. A server that ignores the
// preconditions (refused when connected) can then let a second writer
// replace the body within the pass; the first writer's receipt no longer
// matches the tag its next listing shows, so that pass reads, merges and
// writes its edits again. A read-back would not close that gap either: the
// second write may land just after it.
//
// Several documents are in flight at once (`PassOptions::in_flight`), so a
// slow network costs about one round trip per window of documents (the
// WebDAV client sends fewer at once while the server refuses for load); their
// receipts are recorded in batches, one transaction each. The pass is a
// `Flow` polled on the caller's thread, and the driver's borrow never spans
// an await.
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/store/store.hpp>
#include <ostrel/sync/server_memory.hpp>

#include <kuv/async/flow.hpp>
#include <kuv/sync/remote_store.hpp>
#include <kuv/sync/sync_problem.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::string_view remote_collection = "ostrel-v1";

// Where a document that a pass merged goes: the scene's documents.
using DocumentSink = std::function<void(Document)>;

struct PassOptions {
    // Documents whose requests may be in flight at the same time (0 counts as 1).
    std::size_t in_flight = 6;
    // Settled documents whose receipts are recorded in one transaction: one
    // commit to disk each, a few milliseconds of the polling thread.
    std::size_t receipt_batch = 256;
};

// Whether the shard's listing showed the document's file.
enum class ListedAs : std::uint8_t { Absent, Present };

// The server's copy a document settled on, with its strong tag; none when the
// server took this very body but tags it only weakly yet.
struct SettledFile {
    kuv::sync::Bytes body;
    std::optional<std::string> etag;
};

// Completes with nothing when every due document was settled, else with
// the one problem to show for this server. The remote store is borrowed
// until the pass completes or is dropped; receipts and local saves made
// before an early end stay.
// `memory` is borrowed until the pass completes; without it the pass
// remembers nothing of earlier ones.
kuv::async::Flow<std::optional<kuv::sync::SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                                  DocumentSink put_document, ServerMemory& memory,
                                                                  PassOptions options = {});
kuv::async::Flow<std::optional<kuv::sync::SyncProblem>> sync_pass(kuv::sync::RemoteStore& remote, Store store,
                                                                  DocumentSink put_document, PassOptions options = {});

// Reads the server's copy of one document, merges it with the local one and
// writes the merge back while the server's copy is unchanged, until the
// server holds the merged text (at most 8 attempts). A document the listing
// showed absent is created without a read; a write answered with a strong
// tag needs no read-back. Completes with the server's settled copy (without
// a tag when the server took the write but tags it only weakly yet);
// `Invalid` when a copy cannot be used or the document exists on neither
// side, `Unsettled` when the server tags its copy only weakly before any
// write, `Unavailable` when the attempts are spent.
kuv::async::Flow<kuv::sync::RemoteResult<SettledFile>>
sync_document(kuv::sync::RemoteStore& remote, std::vector<std::string> path, std::string id,
              std::optional<Document> local, ListedAs listed = ListedAs::Present);

// The problem shown for a remote store's error class.
kuv::sync::SyncProblem problem_of(kuv::sync::SyncErrorClass error_class);

} // namespace ostrel
