// The sync pass against real WebDAV servers over TLS: two planners (two
// databases, two device actors) meet on one server, and servers that stop,
// refuse writes, are unavailable or list hostile names cost nothing local.
#include "support/hooked_store.hpp"
#include "support/planner.hpp"
#include "support/trusted_authority.hpp"

#include <ostrel/sync/sync_pass.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>
#include <kuv/webdav/testing/fault_proxy.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace ostrel {
namespace {

using kuv::async::block_on;
using kuv::sync::SyncProblem;
using kuv::webdav::testing::DavServer;
using kuv::webdav::testing::ServerKind;
using testing::HookedStore;
using testing::Planner;
using testing::StoreCall;

std::unique_ptr<kuv::sync::DavRemoteStore> connect(const DavServer& server) {
    auto remote = kuv::sync::build_remote_store(server.base_url(), testing::planner_user.name,
                                                kuv::Secret::from_text(testing::planner_user.password));
    if (!remote) throw std::runtime_error("no remote store for " + server.base_url());
    return std::move(*remote);
}

// A store that reaches a server through a proxy, over plain loopback http.
std::unique_ptr<kuv::sync::DavRemoteStore> through(const kuv::webdav::testing::FaultProxy& proxy) {
    return std::make_unique<kuv::sync::DavRemoteStore>(kuv::webdav::DavClient::create(kuv::webdav::DavOptions::create(
        *kuv::webdav::parse_endpoint_with(proxy.base_url(), kuv::webdav::LoopbackHttp::Allowed))));
}

// The server's copy of a document, read from its files.
std::optional<Document> copy_on(const DavServer& server, const std::string& id) {
    std::ifstream file(server.collection_folder() / remote_collection / id.substr(0, 1) / (id + ".json"));
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Document::from_json(id, text);
}

std::optional<SyncProblem> pass(Planner& planner, kuv::sync::RemoteStore& remote) {
    return block_on(sync_pass(remote, planner.store(), planner.sink()).boxed());
}

class SyncPeer : public ::testing::TestWithParam<ServerKind> {
protected:
    DavServer server{GetParam(), testing::tls_server()};
    std::unique_ptr<kuv::sync::DavRemoteStore> remote = connect(server);
    Planner a;
    Planner b;

    std::optional<SyncProblem> pass(Planner& planner) { return ostrel::pass(planner, *remote); }

    // A pass whose remote operations a hook sees first.
    std::optional<SyncProblem> pass(Planner& planner, HookedStore::Hook hook) {
        HookedStore hooked(*remote, std::move(hook));
        return ostrel::pass(planner, hooked);
    }

    // What the server answered so far (lighttpd writes its log when it stops).
    std::vector<std::string> requests_answered() {
        server.stop();
        auto requests = server.requests();
        server.start();
        return requests;
    }

    std::optional<Document> on_server(const std::string& id) { return copy_on(server, id); }
};

TEST_P(SyncPeer, TwoPlannersConvergeAndKeepEveryEdit) {
    const auto shopping = a.create("Shopping");
    const auto letters = a.create("Letters");
    const auto garden = b.create("Garden");
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(a.documents().size(), 3u);
    ASSERT_EQ(a.documents(), b.documents());

    // Both devices edit while apart: the same field concurrently, and fields of their own.
    a.edit(shopping.id, "title", "Shopping (A)");
    b.edit(shopping.id, "title", "Shopping (B)");
    a.edit(letters.id, "body", "written on A");
    b.edit(garden.id, "body", "written on B");
    b.edit(letters.id, "star", "1");
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    ASSERT_EQ(pass(a), std::nullopt);

    const auto on_a = a.documents();
    EXPECT_EQ(on_a, b.documents());
    EXPECT_EQ(on_a.at(shopping.id).versions("title"), (std::vector<std::string>{"Shopping (A)", "Shopping (B)"}));
    EXPECT_EQ(on_a.at(letters.id).get("body"), "written on A");
    EXPECT_EQ(on_a.at(letters.id).get("star"), "1");
    EXPECT_EQ(on_a.at(garden.id).get("body"), "written on B");
    for (const auto& [id, document] : on_a) {
        SCOPED_TRACE(id);
        EXPECT_EQ(on_server(id), document);
        EXPECT_TRUE(a.receipts(remote->id()).contains(id));
        EXPECT_TRUE(b.receipts(remote->id()).contains(id));
    }

    int documents_sent = 0;
    const auto count_writes = [&](const StoreCall& call) { documents_sent += call.op == "write"; };
    EXPECT_EQ(pass(a, count_writes), std::nullopt);
    EXPECT_EQ(pass(b, count_writes), std::nullopt);
    EXPECT_EQ(documents_sent, 0) << "once agreed, a pass only lists";
}

TEST_P(SyncPeer, ServerStoppedInThePassLosesNothingAndTheNextPassCompletes) {
    for (const char* title : {"one", "two", "three"}) a.create(title);
    const auto before = a.documents();
    int writes = 0;
    EXPECT_EQ(pass(a, [&](const StoreCall& call) {
                  if (call.op == "write" && ++writes == 2) server.stop();
              }),
              SyncProblem::Network);
    EXPECT_EQ(a.documents(), before);
    EXPECT_LE(a.receipts(remote->id()).size(), 1u) << "only a document settled before the stop has a receipt";

    server.start();
    EXPECT_EQ(pass(a), std::nullopt);
    EXPECT_EQ(a.receipts(remote->id()).size(), 3u);
    for (const auto& [id, document] : before) EXPECT_EQ(on_server(id), document) << id;
}

TEST_P(SyncPeer, WriteRefusedBecauseAnotherPlannerWroteFirstIsMerged) {
    const auto shared = a.create("Shared");
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    a.edit(shared.id, "body", "from A");
    b.edit(shared.id, "title", "Renamed on B");

    // B's pass runs between A's read of the document and A's write of it: A's write gets 412.
    bool raced = false;
    int writes = 0;
    EXPECT_EQ(pass(a, [&](const StoreCall& call) {
                  if (call.op != "write") return;
                  ++writes;
                  if (std::exchange(raced, true)) return;
                  auto remote_b = connect(server);
                  EXPECT_EQ(ostrel::pass(b, *remote_b), std::nullopt);
              }),
              std::nullopt);
    EXPECT_EQ(writes, 2);
    ASSERT_EQ(pass(b), std::nullopt);
    const auto merged = a.documents().at(shared.id);
    EXPECT_EQ(merged.get("body"), "from A");
    EXPECT_EQ(merged.get("title"), "Renamed on B");
    EXPECT_EQ(b.documents().at(shared.id), merged);
    EXPECT_EQ(on_server(shared.id), merged);
}

TEST_P(SyncPeer, WritesRefusedOnEveryAttemptEndThePassUntilTheNextOne) {
    const auto contested = a.create("Contested");
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    a.edit(contested.id, "body", "A's words");

    // Before each of A's writes B changes the document on the server, so each of them gets 412.
    int interferences = 0;
    const auto interfere = [&](const StoreCall& call) {
        if (call.op != "write") return;
        b.edit(contested.id, "title", "B's title " + std::to_string(++interferences));
        auto remote_b = connect(server);
        EXPECT_EQ(ostrel::pass(b, *remote_b), std::nullopt);
    };
    EXPECT_EQ(pass(a, interfere), SyncProblem::Network);
    EXPECT_EQ(interferences, 8);
    EXPECT_EQ(a.documents().at(contested.id).get("body"), "A's words");
    EXPECT_FALSE(a.receipts(remote->id()).contains(contested.id));

    EXPECT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    const auto settled = b.documents().at(contested.id);
    EXPECT_EQ(settled.get("body"), "A's words");
    EXPECT_EQ(settled.get("title"), "B's title 8");
    EXPECT_EQ(a.documents().at(contested.id), settled);
}

TEST_P(SyncPeer, HostileListingIsReportedAndTheNextPassCompletes) {
    const auto kept = a.create("Kept");
    ASSERT_EQ(pass(a), std::nullopt);
    a.edit(kept.id, "body", "edited before the bad listing");
    // Another client left a member whose name no planner file has, and whose href is unsafe.
    const auto shard = server.collection_folder() / remote_collection / std::string(kept.id).substr(0, 1);
    const auto hostile = shard / "a\\b.json";
    std::ofstream(hostile) << "{}";

    EXPECT_EQ(pass(a), SyncProblem::Invalid);
    EXPECT_EQ(a.documents().at(kept.id).get("body"), "edited before the bad listing");

    std::filesystem::remove(hostile);
    EXPECT_EQ(pass(a), std::nullopt);
    EXPECT_EQ(on_server(kept.id)->get("body"), "edited before the bad listing");
}

TEST_P(SyncPeer, NewDocumentsCostAtMostTwoRequestsAndANoChangePassOnlyTheListings) {
    std::vector<std::string> ids;
    for (int n = 0; n < 40; ++n) ids.push_back(a.create("Document " + std::to_string(n)).id);
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(a.receipts(remote->id()).size(), ids.size());
    const auto first = requests_answered();
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        std::vector<std::string> of_document;
        for (const auto& request : first)
            if (request.ends_with("/" + id + ".json")) of_document.push_back(request.substr(0, request.find(' ')));
        ASSERT_FALSE(of_document.empty());
        EXPECT_EQ(of_document.front(), "PUT") << "the listing already said the document is absent";
        EXPECT_LE(of_document.size(), 2u) << "a create, and a read-back only without a strong tag in its answer";
    }

    std::set<std::string> shards;
    for (const auto& id : ids) shards.insert(id.substr(0, 1));
    EXPECT_EQ(pass(a), std::nullopt);
    const auto again = requests_answered();
    const std::vector<std::string> second(again.begin() + static_cast<std::ptrdiff_t>(first.size()), again.end());
    EXPECT_EQ(second.size(), 1 + shards.size()) << "the collection and each shard listed once";
    for (const auto& request : second) EXPECT_TRUE(request.starts_with("PROPFIND ")) << request;
}

// A database file copied to a second device (or a second folder) and edited
// on both: every edit reaches both copies, kept side by side where they
// concur, and no pass ends in doubt.
TEST_P(SyncPeer, CopiedDatabaseKeepsTheEditsOfBothCopies) {
    struct Case {
        std::string name, field;
        std::vector<std::string> on_original, on_copy;
    };
    const std::vector<Case> cases = {
        {"one edit each", "title", {"original"}, {"copy"}},
        {"two edits against one", "body", {"original 1", "original 2"}, {"copy"}},
        {"one edit against two", "body", {"original"}, {"copy 1", "copy 2"}},
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) ids.push_back(a.create(c.name).id);
    ASSERT_EQ(pass(a), std::nullopt);
    a.close();
    Planner copy(a.database());
    a.open();
    ASSERT_NE(copy.store().actor, a.store().actor);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const auto& value : cases[i].on_original) a.edit(ids[i], cases[i].field, value);
        for (const auto& value : cases[i].on_copy) copy.edit(ids[i], cases[i].field, value);
    }
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(copy), std::nullopt);
    ASSERT_EQ(pass(a), std::nullopt);
    const Documents on_original = a.documents(), on_copy = copy.documents();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Document& kept = on_original.at(ids[i]);
        EXPECT_EQ(kept, on_copy.at(ids[i]));
        EXPECT_EQ(on_server(ids[i]), kept);
        EXPECT_EQ(kept.versions(cases[i].field),
                  (std::vector<std::string>{cases[i].on_copy.back(), cases[i].on_original.back()}))
            << "the last edit of each copy stands, side by side";
    }
}

// An older copy restored over the database (in place, as cp does) and then
// edited: the edit reaches the server and the other device beside what the
// device wrote after the backup.
TEST_P(SyncPeer, RestoredOlderCopyLosesNoEdit) {
    const auto doc = a.create("Plan");
    ASSERT_EQ(pass(a), std::nullopt);
    a.close();
    kuv::testing::TempDir backups;
    const auto backup = backups.path() / "backup.sqlite";
    std::filesystem::copy_file(a.database(), backup);
    a.open();
    a.edit(doc.id, "title", "after the backup");
    ASSERT_EQ(pass(a), std::nullopt);
    a.close();
    std::filesystem::copy_file(backup, a.database(), std::filesystem::copy_options::overwrite_existing);
    a.open();

    a.edit(doc.id, "title", "after the restore");
    ASSERT_EQ(pass(a), std::nullopt);
    ASSERT_EQ(pass(b), std::nullopt);
    const std::vector<std::string> both = {"after the backup", "after the restore"};
    EXPECT_EQ(a.documents().at(doc.id).versions("title"), both);
    EXPECT_EQ(b.documents().at(doc.id).versions("title"), both);
    EXPECT_EQ(on_server(doc.id), a.documents().at(doc.id));
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncPeer, ::testing::Values(ServerKind::Lighttpd, ServerKind::Apache),
                         [](const auto& info) { return std::string(kuv::webdav::testing::server_name(info.param)); });

// Apache's time tags are weak within a second of a change: its own answers
// to a write carry no tag, and the read-back lands in that second.
TEST(SyncPeerApacheTimeTags, AnUploadIsDoneThoughItsTagIsWeakAndAReadWaitsOutTheWeakSecond) {
    auto options = testing::tls_server();
    options.apache_tags = kuv::webdav::testing::ApacheTags::MTimeSize;
    DavServer server{ServerKind::Apache, options};
    auto remote = connect(server);
    Planner planner;
    std::vector<Document> created;
    for (int n = 0; n < 21; ++n) created.push_back(planner.create("Document " + std::to_string(n)));

    // Every document is written, and a weak read-back of what was just
    // written is no reason to say that anything waits.
    EXPECT_EQ(pass(planner, *remote), std::nullopt);
    for (const auto& document : created) EXPECT_EQ(copy_on(server, document.id), document) << document.id;

    // The documents have no receipt yet: later passes read them, waiting out
    // the weak second, until each is settled with a strong tag.
    std::optional<SyncProblem> later;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int passes = 1;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        later = pass(planner, *remote);
        ++passes;
    } while ((later || planner.receipts(remote->id()).size() < created.size()) &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(later, std::nullopt);
    EXPECT_LE(passes, 12) << "the weak second outlasted, not one document per pass";
    EXPECT_EQ(planner.receipts(remote->id()).size(), created.size());

    // An edit uploaded: the pass ends up to date though the read-back is weak.
    planner.edit(created.front().id, "body", "edited");
    EXPECT_EQ(pass(planner, *remote), std::nullopt);
    EXPECT_EQ(copy_on(server, created.front().id)->get("body"), "edited");
}

// A server whose tags stay weak can never take an edit (a write is
// conditioned on a strong tag): after a few passes it is told as lacking
// strong tags, as the connection test would have told it.
TEST(SyncPeerWeakTags, AServerWhoseTagsStayWeakIsToldAsLackingStrongTags) {
    DavServer server{ServerKind::Lighttpd};
    kuv::webdav::testing::FaultProxy proxy(server.base_url(), {.latency = std::chrono::milliseconds(0), .weaken_tags = true});
    auto remote = through(proxy);
    Planner planner;
    const auto created = planner.create("Only weakly tagged");
    ServerMemory memory;
    const auto pass_remembering = [&] {
        return block_on(sync_pass(*remote, planner.store(), planner.sink(), memory).boxed());
    };
    EXPECT_EQ(pass_remembering(), std::nullopt) << "the document was written";
    EXPECT_EQ(pass_remembering(), SyncProblem::Pending) << "a weak tag may be the moment after a write";
    EXPECT_EQ(pass_remembering(), SyncProblem::Server) << "weak pass after pass: no strong tags";
    EXPECT_EQ(pass_remembering(), SyncProblem::Server);
    EXPECT_EQ(planner.documents().at(created.id), created);
    EXPECT_TRUE(planner.receipts(remote->id()).empty());
}

// A server that refuses for load whatever it cannot take at once, as a small
// hosted one does: every request is retried, the window of requests shrinks
// to what the server takes, and everything arrives within a few passes.
TEST(SyncPeerBusyServer, RefusalsForLoadShrinkTheWindowAndEveryDocumentArrives) {
    struct Case {
        const char* name;
        kuv::webdav::testing::FaultProxyOptions proxy;
    };
    const std::vector<Case> cases = {
        {"503", {.max_concurrent = 2, .refusal_status = 503}},
        {"429 with Retry-After", {.max_concurrent = 2, .refusal_status = 429, .retry_after_seconds = 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DavServer server{ServerKind::Lighttpd};
        kuv::webdav::testing::FaultProxy proxy(server.base_url(), c.proxy);
        auto remote = through(proxy);
        Planner planner;
        std::vector<Document> created;
        for (int n = 0; n < 100; ++n) created.push_back(planner.create("Document " + std::to_string(n)));

        std::optional<SyncProblem> outcome = SyncProblem::Network;
        int passes = 0;
        while (outcome && passes < 3) {
            outcome = pass(planner, *remote);
            ++passes;
        }
        EXPECT_EQ(outcome, std::nullopt) << "after " << passes << " passes";
        EXPECT_GT(proxy.refused(), 0u) << "the proxy refused nothing: the test shows nothing";
        EXPECT_EQ(planner.receipts(remote->id()).size(), created.size());
        for (const auto& document : created) EXPECT_EQ(copy_on(server, document.id), document) << document.id;
    }
}

// A server that ignores If-Match (refused when connected, used anyway): a
// write racing another replaces it, and both passes end up to date. The
// overwritten device's receipt names the tag of its own write, which the
// server no longer shows, so its next pass reads, merges and writes its edit
// again: nothing is lost beyond one pass.
TEST(SyncPeerCarelessServer, AnEditOverwrittenDespiteItsPreconditionReturnsWithTheNextPass) {
    DavServer server{ServerKind::Lighttpd};
    kuv::webdav::testing::FaultProxy proxy(server.base_url(),
                                           {.latency = std::chrono::milliseconds(0), .ignore_preconditions = true});
    auto remote_a = through(proxy);
    auto remote_b = through(proxy);
    Planner a;
    Planner b;
    const auto shared = a.create("Shared");
    ASSERT_EQ(pass(a, *remote_a), std::nullopt);
    ASSERT_EQ(pass(b, *remote_b), std::nullopt);
    a.edit(shared.id, "body", "from A");
    b.edit(shared.id, "title", "Renamed on B");

    // B's whole pass runs between A's read and A's write, whose If-Match the server ignores.
    bool raced = false;
    HookedStore hooked(*remote_a, [&](const StoreCall& call) {
        if (call.op != "write" || std::exchange(raced, true)) return;
        EXPECT_EQ(pass(b, *remote_b), std::nullopt);
    });
    EXPECT_EQ(pass(a, hooked), std::nullopt);
    ASSERT_TRUE(raced);
    EXPECT_EQ(copy_on(server, shared.id)->get("title"), "Shared") << "B's edit is gone from the server for now";
    EXPECT_EQ(b.documents().at(shared.id).get("title"), "Renamed on B") << "but kept on B";

    EXPECT_EQ(pass(b, *remote_b), std::nullopt);
    EXPECT_EQ(pass(a, *remote_a), std::nullopt);
    const auto merged = a.documents().at(shared.id);
    EXPECT_EQ(merged.get("body"), "from A");
    EXPECT_EQ(merged.get("title"), "Renamed on B");
    EXPECT_EQ(b.documents().at(shared.id), merged);
    EXPECT_EQ(copy_on(server, shared.id), merged);
}

TEST(SyncPeerApache, UnavailableServerIsANetworkProblemUntilItIsBack) {
    DavServer server{ServerKind::Apache, testing::tls_server()};
    auto remote = connect(server);
    Planner planner;
    const auto document = planner.create("Waiting");
    server.set_unavailable(true);
    EXPECT_EQ(pass(planner, *remote), SyncProblem::Network);
    EXPECT_EQ(planner.documents().at(document.id), document);
    EXPECT_TRUE(planner.receipts(remote->id()).empty());

    server.set_unavailable(false);
    EXPECT_EQ(pass(planner, *remote), std::nullopt);
    EXPECT_EQ(planner.receipts(remote->id()).size(), 1u);
}

} // namespace
} // namespace ostrel
