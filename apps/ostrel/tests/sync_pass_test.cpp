// The sync pass against a remote store kept in memory: which documents are
// due, which requests settle them, what the receipts record and which one
// problem a pass reports.
#include "large_documents.hpp"
#include "store_fixture.hpp"
#include "support/hooked_store.hpp"
#include "support/memory_remote_store.hpp"

#include <ostrel/sync/sync_pass.hpp>

#include <kuv/async/thread_parker.hpp>

#include <fmt/format.h>

namespace ostrel {
namespace {

using kuv::sync::SyncError;
using kuv::sync::SyncErrorClass;
using kuv::sync::SyncProblem;
using testing::HookedStore;
using testing::MemoryRemoteStore;
using testing::StoreCall;
using Requests = std::vector<std::string>;

// An id in the shard of its first character.
std::string id_in(char shard, char fill = '0') { return shard + std::string(31, fill); }

// The collection that holds the documents of one shard: '5' gives ostrel-v1/5.
std::vector<std::string> shard_path(char shard) { return {"ostrel-v1", std::string(1, shard)}; }

// Sets a local store against a remote kept in memory. A test prepares one or both sides, runs a
// pass, then compares the request log, the two copies and the receipts. `remote` and `placed`
// carry over between the passes of one test, so a test that counts requests of a later pass clears
// the log first.
class SyncPassTest : public fixtures::StoreTest {
protected:
    MemoryRemoteStore remote;
    std::vector<Document> placed;

    // Blocks until the pass has ended; an empty result means it had no problem to report. The
    // store is a parameter so that a test can put a `HookedStore` in front of `remote` and act
    // between two requests.
    std::optional<SyncProblem> pass(kuv::sync::RemoteStore& on) {
        return kuv::async::block_on(sync_pass(on, store, [this](Document doc) { placed.push_back(std::move(doc)); }).boxed());
    }
    std::optional<SyncProblem> pass() { return pass(remote); }

    // Saves the document whole and returns the same value, which tests later compare with the
    // server's copy.
    Document put_local(const std::string& id, std::string_view title) {
        auto document = fixtures::titled(DocumentKind::Task, title, id);
        with_driver([&](kuv::persistence::Driver& driver) { EXPECT_TRUE(save_document(driver, document)); });
        return document;
    }
    // Edits through `update_item` as this store's own actor, so a change made by `actor_b` on the
    // server's copy counts as another device's. The assertion leaves only this helper, not the
    // test that called it.
    void edit_local(const std::string& id, std::string name, std::string value) {
        auto edited = with_driver([&](kuv::persistence::Driver& driver) {
            return update_item(driver, id, {{std::move(name), std::move(value)}}, store.actor);
        });
        ASSERT_TRUE(edited) << edited.error().to_string();
    }
    // An empty result can mean an absent document or a failed load; the failed load is also
    // recorded as a test failure.
    std::optional<Document> local(const std::string& id) {
        auto loaded = with_driver([&](kuv::persistence::Driver& driver) { return load_document(driver, id); });
        EXPECT_TRUE(loaded);
        return loaded ? *loaded : std::nullopt;
    }
    // The server's copy, parsed.
    std::optional<Document> remote_copy(const std::string& id) {
        // The first character of the id picks the shard, so the id must not be empty.
        auto text = remote.text(shard_path(id[0]), id + ".json");
        if (!text) return std::nullopt;
        return Document::from_json(id, *text);
    }
    std::vector<std::vector<std::string>> receipts() { return rows("SELECT id,server,validator FROM planner_receipt ORDER BY id"); }
    // The document must already be on the server, since the file is dereferenced without a check.
    std::string tag_of(const std::string& id) { return remote.file(shard_path(id[0]), id + ".json")->etag; }
};

TEST_F(SyncPassTest, FreshServerReceivesEveryDocumentWithoutReadsTheListingAnswers) {
    const auto a = put_local(id_in('3', '1'), "one");
    const auto b = put_local(id_in('3', '2'), "two");
    const auto c = put_local(id_in('c'), "three");

    // A write answered with the new strong tag needs no read-back; without one the read-back decides.
    for (const bool answers_tag : {false, true}) {
        SCOPED_TRACE(answers_tag ? "write answered with its tag" : "write answered without a tag");
        // A new remote and an empty receipt table make the three local documents due again for the
        // second round. The flag is set after the replacement, which would otherwise wipe it.
        remote = MemoryRemoteStore();
        remote.writes_answer_tag = answers_tag;
        placed.clear();
        exec("DELETE FROM planner_receipt");

        EXPECT_EQ(pass(), std::nullopt);

        // Shard 3 is made once although two documents go into it.
        EXPECT_EQ(remote.requests("MKCOL"), (Requests{"MKCOL ostrel-v1/", "MKCOL ostrel-v1/3/", "MKCOL ostrel-v1/c/"}));
        EXPECT_EQ(remote.requests("PROPFIND"), Requests{"PROPFIND ostrel-v1/"}) << "new shards are not listed";
        for (const auto* document : {&a, &b, &c}) {
            SCOPED_TRACE(document->id);
            const std::string id = document->id;
            const auto file = "ostrel-v1/" + id.substr(0, 1) + "/" + id + ".json";
            EXPECT_EQ(remote.requests("GET " + file).size(), answers_tag ? 0u : 1u) << "at most the read-back";
            // If-None-Match * lets the write succeed only where no file exists, so a copy created
            // meanwhile is not overwritten.
            EXPECT_EQ(remote.requests("PUT " + file), Requests{"PUT " + file + " If-None-Match *"});
            EXPECT_EQ(remote_copy(document->id), *document);
        }
        EXPECT_EQ(receipts(), (std::vector<std::vector<std::string>>{{a.id, remote.id(), tag_of(a.id)},
                                                                     {b.id, remote.id(), tag_of(b.id)},
                                                                     {c.id, remote.id(), tag_of(c.id)}}));
        // Documents that were only uploaded are handed to the sink as well.
        EXPECT_EQ(placed.size(), 3u);
    }
}

// The shard exists but is empty when it is listed, so the pass tries to create the file. The hook
// puts the other device's copy there just before that write, which makes the precondition fail.
// `theirs` grew out of our own document, so its title replaces "Mine" in the merge and nothing is
// left to upload.
TEST_F(SyncPassTest, DocumentListedAbsentButCreatedMeanwhileIsReadAndMerged) {
    const auto id = id_in('5');
    auto theirs = put_local(id, "Mine");
    (void)theirs.set(fixtures::actor_b, "title", "Theirs");
    remote.make_collection(shard_path('5'));
    HookedStore racing(remote, [&](const StoreCall& call) {
        // The test for a missing file keeps the hook from placing the copy a second time.
        if (call.op == "write" && !remote.file(shard_path('5'), id + ".json"))
            remote.put_file(shard_path('5'), id + ".json", *theirs.to_json());
    });
    EXPECT_EQ(pass(racing), std::nullopt);
    const auto file = "ostrel-v1/5/" + id + ".json";
    EXPECT_EQ(remote.requests("PUT " + file), Requests{"PUT " + file + " If-None-Match *"}) << "refused";
    EXPECT_EQ(remote.requests("GET " + file).size(), 1u) << "their copy read and merged; it already holds ours";
    EXPECT_EQ(local(id)->get("title"), "Theirs");
    EXPECT_EQ(remote_copy(id), local(id));
    EXPECT_EQ(receipts().size(), 1u);
}

// The write was taken under its precondition: the edit has arrived, and only
// its receipt waits for a strong tag.
TEST_F(SyncPassTest, WeakTagOnTheReadBackLeavesOnlyThatReceiptForTheNextPass) {
    const auto first = put_local(id_in('a', '1'), "first");
    const auto second = put_local(id_in('a', '2'), "second");
    const auto third = put_local(id_in('b'), "third");
    // With one weak answer the first document gets no receipt, while the other two get theirs in
    // the same pass.
    remote.weak_reads = 1; // the first read-back, of the first document

    EXPECT_EQ(pass(), std::nullopt) << "nothing waits: every edit is on the server";
    EXPECT_EQ(remote_copy(first.id), first) << "written, only not yet confirmed";
    EXPECT_EQ(remote_copy(second.id), second);
    EXPECT_EQ(remote_copy(third.id), third);
    EXPECT_EQ(receipts(), (std::vector<std::vector<std::string>>{{second.id, remote.id(), tag_of(second.id)},
                                                                 {third.id, remote.id(), tag_of(third.id)}}));

    remote.log.clear();
    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_TRUE(remote.requests("PUT").empty()) << "the server's copy already equals the local one";
    // The missing receipt makes just the first document due. One read now brings a strong tag and
    // an equal copy, which is enough to record the receipt without another write.
    EXPECT_EQ(remote.requests("GET"), Requests{"GET ostrel-v1/a/" + std::string(first.id) + ".json"});
    EXPECT_EQ(receipts().size(), 3u);
}

TEST_F(SyncPassTest, SeveralDocumentsAreInFlightWithinTheWindow) {
    std::vector<Document> documents;
    // Twenty distinct ids, two in each of ten shards: n = 13 gives shard '3' filled with 'b'.
    // Batches of 3 receipts leave a last one of 2, so the test also covers a batch that never
    // fills up.
    for (int n = 0; n < 20; ++n) documents.push_back(put_local(id_in("0123456789"[n % 10], "abcdef"[n / 10]), "doc"));
    // Requests can overlap only if their answers come later; otherwise the window would not show
    // in `most_in_flight`.
    remote.answers_later = true;
    for (const std::size_t window : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(window);
        // The highest count is kept by the remote, so the round with window 1 must not leave its
        // value to the next. The second round finds the documents already on the server, and
        // removing the receipts is what makes them due again.
        remote.most_in_flight = 0;
        exec("DELETE FROM planner_receipt");
        auto problem = kuv::async::block_on(
            sync_pass(remote, store, [](Document) {}, {.in_flight = window, .receipt_batch = 3}).boxed());
        EXPECT_EQ(problem, std::nullopt);
        EXPECT_EQ(remote.most_in_flight, static_cast<int>(window));
        EXPECT_EQ(receipts().size(), documents.size()) << "every batch of receipts recorded, the last short one too";
    }
}

TEST_F(SyncPassTest, RemoteShardsAreListedAndOtherMembersIgnored) {
    remote.make_collection({"ostrel-v1", "0"});
    remote.make_collection({"ostrel-v1", "7"});
    // A collection whose name is longer than one character is no shard, and neither is a plain
    // file beside the shards; neither one is listed or read.
    remote.make_collection({"ostrel-v1", "longer"});
    remote.put_file({"ostrel-v1"}, "notes", "not a shard");

    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_EQ(remote.requests("PROPFIND"),
              (Requests{"PROPFIND ostrel-v1/", "PROPFIND ostrel-v1/0/", "PROPFIND ostrel-v1/7/"}));
    EXPECT_TRUE(remote.requests("MKCOL ostrel-v1/0").empty()) << "a listed shard is not ensured again";
}

TEST_F(SyncPassTest, StrayShardMembersAreIgnoredOrRaiseTheInvalidFlag) {
    const auto kept = put_local(id_in('5', 'f'), "still synced");
    remote.put_file(shard_path('5'), "notes.txt", "ignored");
    // This name has the right length but capital letters. The next one is a well-formed id in the
    // wrong place: it begins with '0' and lies in shard 5. Neither may be fetched, and the
    // document with a proper name in the same shard must still be uploaded.
    remote.put_file(shard_path('5'), std::string(32, 'A') + ".json", "{}");
    remote.put_file(shard_path('5'), id_in('0') + ".json", "{}");

    EXPECT_EQ(pass(), SyncProblem::Invalid);
    EXPECT_TRUE(remote.requests("GET ostrel-v1/5/notes").empty());
    EXPECT_TRUE(remote.requests("GET ostrel-v1/5/AAAA").empty());
    EXPECT_TRUE(remote.requests("GET ostrel-v1/5/0000").empty());
    EXPECT_EQ(remote_copy(kept.id), kept) << "the pass goes on past the stray members";
}

TEST_F(SyncPassTest, ADocumentThatCannotBeReadOrMergedIsLeftAloneAndTheRestSyncs) {
    // A long note edited here and, apart, on other devices: merged, it would
    // pass the size limit of the JSON form.
    const std::string long_note = id_in('4');
    // Builds one side of the note; the start index and the letter keep the two sides apart. Each
    // side alone still fits the JSON form, so one can be saved here and the other placed on the
    // server, and the limit is passed only by merging them.
    auto edited_by = [&](int first, char letter) {
        Document copy = fixtures::titled(DocumentKind::Note, "minutes", long_note);
        fixtures::add_concurrent_bodies(copy, first, 5, std::string(250000, letter));
        return copy;
    };
    const Document mine = edited_by(0, 'm');
    with_driver([&](kuv::persistence::Driver& driver) { EXPECT_TRUE(save_document(driver, mine)); });
    const std::string theirs = *edited_by(5, 't').to_json();
    remote.put_file(shard_path('4'), long_note + ".json", theirs);
    // A row stored here that cannot be read, and the server's copy of it.
    const std::string unreadable = id_in('6');
    // Written with plain SQL, because `save_document` takes a document and could not store broken
    // text. The doubled brace is the format string's escape, so the row holds {not json with a
    // single brace.
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{{not json')", unreadable));
    const std::string server_copy = *fixtures::titled(DocumentKind::Task, "from the server", unreadable).to_json();
    remote.put_file(shard_path('6'), unreadable + ".json", server_copy);
    const auto kept = put_local(id_in('8'), "still synced");

    // Two documents fail, yet the pass reports one problem, and only after it has dealt with the
    // rest.
    EXPECT_EQ(pass(), SyncProblem::Invalid);
    EXPECT_TRUE(remote.requests("PUT ostrel-v1/4/").empty()) << "no text too long to read is uploaded";
    EXPECT_EQ(remote.text(shard_path('4'), long_note + ".json"), theirs);
    EXPECT_EQ(local(long_note), mine);
    EXPECT_TRUE(remote.requests("PUT ostrel-v1/6/").empty());
    EXPECT_EQ(remote.text(shard_path('6'), unreadable + ".json"), server_copy);
    EXPECT_EQ(rows(fmt::format("SELECT json FROM planner_document WHERE id='{}'", unreadable)),
              (std::vector<std::vector<std::string>>{{"{not json"}}));
    EXPECT_EQ(remote_copy(kept.id), kept) << "the pass goes on past both";
    // Neither failed document gets a receipt, so both stay due for a later pass.
    EXPECT_EQ(receipts(), (std::vector<std::vector<std::string>>{{kept.id, remote.id(), tag_of(kept.id)}}));
}

TEST_F(SyncPassTest, AgreedDocumentsCostOnlyTheListingUntilEditedLocally) {
    const auto id = id_in('a');
    put_local(id, "Milk");
    ASSERT_EQ(pass(), std::nullopt);
    // The tag is taken before the edit because the next upload must name exactly this version in
    // If-Match.
    const auto first_tag = tag_of(id);

    remote.log.clear();
    EXPECT_EQ(pass(), std::nullopt);
    // Listing the shard yields the current tags; where a tag equals the one in the receipt, the
    // document is neither read nor written.
    EXPECT_EQ(remote.log, (Requests{"PROPFIND ostrel-v1/", "PROPFIND ostrel-v1/a/"}));

    edit_local(id, "title", "Oat milk");
    EXPECT_TRUE(receipts().empty()) << "a local save forgets the receipts";
    remote.log.clear();
    EXPECT_EQ(pass(), std::nullopt);
    const auto file = "ostrel-v1/a/" + id + ".json";
    // The server's file has not changed since the first pass, so the old tag still matches and one
    // write settles the edit.
    EXPECT_EQ(remote.requests("PUT"), Requests{"PUT " + file + " If-Match " + first_tag});
    EXPECT_EQ(remote_copy(id)->get("title"), "Oat milk");
    EXPECT_EQ(receipts(), (std::vector<std::vector<std::string>>{{id, remote.id(), tag_of(id)}}));
}

TEST_F(SyncPassTest, DocumentOnlyOnTheServerIsReadOnceAndSavedLocally) {
    const auto id = id_in('b');
    const auto server_doc = fixtures::titled(DocumentKind::Note, "From elsewhere", id);
    const auto tag = remote.put_file(shard_path('b'), id + ".json", *server_doc.to_json());

    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_EQ(remote.requests("GET"), Requests{"GET ostrel-v1/b/" + id + ".json"});
    EXPECT_TRUE(remote.requests("PUT").empty());
    EXPECT_EQ(local(id), server_doc);
    // The receipt holds the tag of the server's file as it was read, since nothing was written
    // back.
    EXPECT_EQ(receipts(), (std::vector<std::vector<std::string>>{{id, remote.id(), tag}}));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front(), server_doc);
}

TEST_F(SyncPassTest, ServerCopyInAnotherSpellingIsWrittenBackOnceInCanonicalForm) {
    const auto id = id_in('d');
    const auto server_doc = fixtures::titled(DocumentKind::Task, "Spaced", id);
    std::string spaced = *server_doc.to_json();
    // Turns a leading {" into { ", which parses to the same document but is a different text. The
    // upload shows that the pass compares the texts and not just the parsed documents.
    spaced.insert(1, " ");
    const auto tag = remote.put_file(shard_path('d'), id + ".json", spaced);

    EXPECT_EQ(pass(), std::nullopt);
    // The rewrite is tied to the tag of the spaced copy, so it cannot replace a version that
    // arrived in between.
    EXPECT_EQ(remote.requests("PUT"), Requests{"PUT ostrel-v1/d/" + id + ".json If-Match " + tag});
    EXPECT_EQ(remote.text(shard_path('d'), id + ".json"), server_doc.to_json());
    EXPECT_EQ(local(id), server_doc);
}

TEST_F(SyncPassTest, ConcurrentWriterIsMergedAndAWriterThatAlwaysWinsEndsThePassForNow) {
    const auto id = id_in('e');
    put_local(id, "Original");
    ASSERT_EQ(pass(), std::nullopt);
    edit_local(id, "title", "Mine");

    // Another device edits the server's copy between each of our reads and writes.
    int interferences = 0;
    int limit = 1;
    // Changes the server's copy just before a write goes through, so the tag the pass holds is out
    // of date and the write is refused. `limit` bounds the number of times: with 1, the second
    // attempt gets through.
    HookedStore racing(remote, [&](const StoreCall& call) {
        if (call.op != "write" || interferences >= limit) return;
        auto theirs = *remote_copy(id);
        (void)theirs.set(fixtures::actor_b, "title", "Theirs " + std::to_string(++interferences));
        remote.put_file(shard_path('e'), id + ".json", *theirs.to_json());
    });
    EXPECT_EQ(pass(racing), std::nullopt);
    // The log was not cleared after the first pass, so its single upload is counted here too.
    EXPECT_EQ(remote.requests("PUT").size(), 3u) << "first pass, refused write, merged write";
    auto merged = *local(id);
    // The other device started from "Original" and never saw "Mine", so neither title replaces the
    // other and the merge keeps both.
    EXPECT_EQ(merged.versions("title"), (std::vector<std::string>{"Mine", "Theirs 1"}));
    EXPECT_EQ(remote_copy(id), merged);

    edit_local(id, "body", "edited again");
    // `interferences` is 1 here, so the limit becomes 9 and the hook spoils the next eight writes,
    // "Theirs 2" to "Theirs 9". The pass gives up after these eight attempts and reports a network
    // problem.
    limit = interferences + 8;
    remote.log.clear();
    EXPECT_EQ(pass(racing), SyncProblem::Network);
    EXPECT_EQ(remote.requests("PUT").size(), 8u);
    EXPECT_EQ(local(id)->get("body"), "edited again") << "nothing local is lost";
    EXPECT_TRUE(receipts().empty()) << "the document stays due";

    // The hook has reached its limit and no longer interferes, so the document that stayed due
    // goes through. The other device's later titles were set on a copy that already held "Mine",
    // which is why "Theirs 9" stands alone.
    EXPECT_EQ(pass(racing), std::nullopt);
    EXPECT_EQ(remote_copy(id)->get("body"), "edited again");
    EXPECT_EQ(remote_copy(id)->get("title"), "Theirs 9");
    EXPECT_EQ(receipts().size(), 1u);
}

TEST_F(SyncPassTest, WriteWhoseAnswerWasLostIsRecognisedByTheReadBack) {
    const auto id = id_in('1');
    const auto document = put_local(id, "Written once");
    // The server takes the write, but the pass does not get its answer. Reading the file back
    // shows the same document, so the pass records the receipt and does not upload again.
    remote.lost_write_replies = 1;
    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_EQ(remote.requests("PUT").size(), 1u);
    EXPECT_EQ(remote_copy(id), document);
    EXPECT_EQ(receipts().size(), 1u);
}

TEST_F(SyncPassTest, DocumentRemovedFromTheServerIsWrittenAgain) {
    const auto id = id_in('2');
    const auto document = put_local(id, "Keep me");
    ASSERT_EQ(pass(), std::nullopt);
    // The receipt from the first pass is still there, but the listing no longer shows the file. A
    // missing file is not taken as a deletion: the document is due again and is created under
    // If-None-Match *.
    remote.remove_file(shard_path('2'), id + ".json");
    remote.log.clear();

    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_EQ(remote.requests("PUT"), Requests{"PUT ostrel-v1/2/" + id + ".json If-None-Match *"});
    EXPECT_EQ(remote_copy(id), document);
    EXPECT_TRUE(remote.requests("DELETE").empty());
}

TEST_F(SyncPassTest, UnusableServerCopiesLeaveTheLocalDocumentsAsTheyAre) {
    const auto broken = id_in('6', '1');
    const auto foreign = id_in('6', '2');
    const auto later = id_in('6', '3');
    const auto broken_doc = put_local(broken, "Broken on the server");
    const auto foreign_doc = put_local(foreign, "Other id on the server");
    const auto later_doc = put_local(later, "Handled after them");
    remote.put_file(shard_path('6'), broken + ".json", "not json");
    // The text is valid, but it carries the id of `later` under the file name of `foreign`.
    // Merging it would mix two documents, so the pass leaves both sides alone.
    remote.put_file(shard_path('6'), foreign + ".json", *fixtures::titled(DocumentKind::Task, "x", later).to_json());

    EXPECT_EQ(pass(), SyncProblem::Invalid);
    EXPECT_EQ(local(broken), broken_doc);
    EXPECT_EQ(local(foreign), foreign_doc);
    EXPECT_EQ(remote.text(shard_path('6'), broken + ".json"), "not json");
    EXPECT_EQ(remote_copy(later), later_doc);
    // The one receipt belongs to `later`, which is uploaded although two documents of the same
    // shard failed.
    EXPECT_EQ(receipts().size(), 1u);
}

TEST_F(SyncPassTest, EditDuringThePassKeepsTheDocumentDue) {
    const auto id = id_in('8');
    put_local(id, "Before");
    bool edited = false;
    // By the time of the write the pass has already taken the text it uploads, so this edit is
    // missing from that upload. The flag limits the edit to the first write.
    HookedStore editing(remote, [&](const StoreCall& call) {
        if (call.op == "write" && !edited) {
            edited = true;
            edit_local(id, "body", "typed while syncing");
        }
    });
    EXPECT_EQ(pass(editing), std::nullopt);
    EXPECT_EQ(local(id)->get("body"), "typed while syncing");
    EXPECT_EQ(local(id)->get("title"), "Before");
    // A receipt for the older text would make the document look settled, and the new body would
    // never be uploaded. The pass therefore must not record one, and must not save its older copy
    // over the edit.
    EXPECT_TRUE(receipts().empty());

    EXPECT_EQ(pass(), std::nullopt);
    EXPECT_EQ(remote_copy(id)->get("body"), "typed while syncing");
    EXPECT_EQ(receipts().size(), 1u);
}

TEST_F(SyncPassTest, EachErrorClassEndsThePassWithItsProblem) {
    put_local(id_in('9'), "Due");
    const std::vector<std::pair<SyncErrorClass, SyncProblem>> cases = {
        {SyncErrorClass::Unauthorized, SyncProblem::Access}, {SyncErrorClass::Forbidden, SyncProblem::Access},
        {SyncErrorClass::OutOfSpace, SyncProblem::Quota},    {SyncErrorClass::Unavailable, SyncProblem::Network},
        {SyncErrorClass::TooLarge, SyncProblem::Server},     {SyncErrorClass::Invalid, SyncProblem::Invalid},
        {SyncErrorClass::NotCollection, SyncProblem::Server}, {SyncErrorClass::NotFound, SyncProblem::Server},
        {SyncErrorClass::ProtocolFault, SyncProblem::Server}, {SyncErrorClass::LocalFault, SyncProblem::Server},
        {SyncErrorClass::Untrusted, SyncProblem::Certificate},
    };
    // Each class is checked twice, first through `problem_of` and then through a whole pass. The
    // document stays due throughout because none of the passes succeeds.
    for (const auto& [error_class, problem] : cases) {
        SCOPED_TRACE(kuv::sync::sync_error_class_name(error_class));
        EXPECT_EQ(problem_of(error_class), problem);
        remote.failure = SyncError::of_class(error_class);
        EXPECT_EQ(pass(), problem);
    }
    // Once the failure is gone the same document syncs, so the failed passes left nothing behind
    // that blocks a later one.
    remote.failure.reset();
    EXPECT_EQ(pass(), std::nullopt);
}

TEST_F(SyncPassTest, ErrorsOfTheDocumentStepsEndThePassWhereTheyHappen) {
    const auto id = id_in('4');
    put_local(id, "Due");
    // The failure starts at the first write, after the listing and the shard have succeeded, and
    // so strikes in the middle of a document's own steps. It stays set on `remote` until the test
    // resets it.
    HookedStore unauthorized(remote, [&](const StoreCall& call) {
        if (call.op == "write") remote.failure = SyncError::of_class(SyncErrorClass::Unauthorized);
    });
    EXPECT_EQ(pass(unauthorized), SyncProblem::Access);
    remote.failure.reset();
    EXPECT_TRUE(receipts().empty());
    EXPECT_EQ(pass(), std::nullopt);
}

TEST_F(SyncPassTest, StoreFailuresAreStorageProblemsUnlessTheServerFailedFirst) {
    put_local(id_in('7'), "Due");
    // Without its table, work on receipts fails while the server still answers, which isolates the
    // storage problem. The second pass meets both failures and reports the one it reaches first.
    exec("DROP TABLE planner_receipt");
    EXPECT_EQ(pass(), SyncProblem::Storage);
    remote.failure = SyncError::of_class(SyncErrorClass::Unauthorized);
    EXPECT_EQ(pass(), SyncProblem::Access) << "a collection that cannot be ensured ends the pass first";
}

} // namespace
} // namespace ostrel
