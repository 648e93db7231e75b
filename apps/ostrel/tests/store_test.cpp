/*
 * Runs the store's operations on a real database file and compares the rows left behind with the
 * documents returned. Edits go in through create and update, copies from a server through
 * record_receipts, and planted rows through plain SQL. A receipt pairs a document and a server
 * with a validator. Saving a document drops its receipts from every server, so tests plant
 * receipts after the document is written. For a refused write the rows matter as much as the
 * error, since its transaction must leave nothing behind.
 */
#include "large_documents.hpp"
#include "store_fixture.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <thread>

namespace ostrel {
namespace {

using namespace fixtures;
using kuv::persistence::PersistenceError;
using kuv::persistence::PersistenceErrorKind;
using Rows = std::vector<std::vector<std::string>>;

// The store's own failure: kind Driver, the failure as the code, its dotted name as the message.
PersistenceError code(StoreError error, std::string message) {
    return PersistenceError{PersistenceErrorKind::Driver, std::move(message), error};
}

// The first address sorts before the second, which the expected rows below rely on, since the
// queries order by server.
const std::string server_one = "https://one.example/dav";
const std::string server_two = "https://two.example/dav";

class StoreOps : public StoreTest {
protected:
    PersistResult<Document> receipt(const Document& server_copy, const std::string& server, const std::string& validator) {
        return with_driver([&](auto& driver) { return record_receipts(driver, server_copy, server, validator); });
    }
    // Plants the row with plain SQL, past record_receipts, so a test can give a document a receipt
    // of its choice. The values are pasted between quotes and must not contain one themselves.
    void add_receipt(const std::string& id, const std::string& server) {
        exec(fmt::format("INSERT INTO planner_receipt VALUES('{}','{}','etag')", id, server));
    }
    Rows receipts() { return rows("SELECT id, server, validator FROM planner_receipt ORDER BY id, server"); }
    std::size_t document_rows() { return rows("SELECT id FROM planner_document").size(); }
};

TEST_F(StoreOps, CreateStoresTheFieldsWrittenByTheDevice) {
    // No document with this id is stored; the link is kept as given.
    const std::string parent = std::string(32, '1');
    const Document doc = create(DocumentKind::Task, {{"title", "Milk"}, {"parent", parent}});
    EXPECT_TRUE(is_well_formed_id(doc.id));
    EXPECT_EQ(doc.fields.at("title").tips, (decltype(Register::tips){{store.actor, "Milk"}}));
    EXPECT_EQ(doc.get("parent"), parent);
    EXPECT_EQ(rows("SELECT id, json FROM planner_document"), (Rows{{doc.id, *doc.to_json()}}));
    EXPECT_TRUE(receipts().empty());
}

TEST_F(StoreOps, RefusedEditsStoreNothing) {
    // A list doesn't take a star, though a task does, so the kind decides which fields are valid.
    auto created = with_driver([&](auto& driver) {
        return create_document(driver, DocumentKind::List, {{"title", "x"}, {"star", "1"}}, store.actor);
    });
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), code(StoreError::InvalidDocument, "planner.invalid_document"));
    auto untitled = with_driver([&](auto& driver) { return create_document(driver, DocumentKind::Task, {}, store.actor); });
    ASSERT_FALSE(untitled) << "a document without a title fails validation when written";
    EXPECT_EQ(untitled.error(), code(StoreError::InvalidDocument, "planner.invalid_document"));
    const Document doc = create(DocumentKind::Task, {{"title", "x"}});
    // The title is valid and the due date is not. Both edits share one call, so the valid one must
    // go too.
    auto refused = with_driver([&](auto& driver) { return update_item(driver, doc.id, {{"title", "y"}, {"due", "never"}}, store.actor); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), code(StoreError::InvalidDocument, "planner.invalid_document"));
    EXPECT_EQ(rows("SELECT json FROM planner_document"), (Rows{{*doc.to_json()}})) << "the first edit is rolled back too";
}

TEST_F(StoreOps, UpdateAlwaysRewritesAndDropsReceipts) {
    auto missing = with_driver([&](auto& driver) { return update_item(driver, doc_id, {{"title", "x"}}, store.actor); });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), code(StoreError::ItemMissing, "planner.item_missing"));

    const Document doc = create(DocumentKind::Task, {{"title", "same"}});
    add_receipt(doc.id, server_one);
    add_receipt(doc.id, server_two);
    // An edit that changes no value gives back an equal document, yet both receipts go: the row
    // was treated as written.
    EXPECT_EQ(update(doc.id, {{"title", "same"}}), doc);
    EXPECT_TRUE(receipts().empty());
    const Document changed = update(doc.id, {{"title", "new"}, {"star", "1"}});
    EXPECT_EQ(changed.get("title"), "new");
    // The count is 2: one for the title at creation and one for new. The edit to the same title
    // added nothing.
    EXPECT_EQ(changed.fields.at("title").seen.at(store.actor), 2u);
}

TEST_F(StoreOps, ReceiptForADocumentNotStoredLocally) {
    Document server_copy = titled(DocumentKind::Note, "from server");
    auto local = receipt(server_copy, server_one, "\"e1\"");
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, server_copy);
    EXPECT_EQ(receipts(), (Rows{{doc_id, server_one, "\"e1\""}}));
    EXPECT_EQ(document_rows(), 1u);
}

TEST_F(StoreOps, ReceiptCases) {
    const Document base = create(DocumentKind::Task, {{"title", "base"}});
    struct Case {
        const char* name;
        bool server_writes, local_writes;
        bool expect_saved, expect_receipt;
    };
    // Traced through the checks below: equal copies leave both receipts, v1 and the planted etag.
    // Writes known only to the server are saved, which drops etag, and v1 is recorded. Writes
    // known only here leave etag alone. Writes on both sides are merged and saved, which drops
    // etag, and v1 is withheld because the server lacks the local writes.
    const std::vector<Case> cases = {
        {"equal copies: receipt only", false, false, false, true},
        {"server adds writes: save and receipt", true, false, true, true},
        {"only local has writes: nothing", false, true, false, false},
        {"both have writes: save, no receipt", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM planner_receipt");
        // Start each case from the stored document and a server copy equal to it.
        auto start = with_driver([&](auto& driver) { return load_document(driver, base.id); });
        ASSERT_TRUE(start && *start);
        // The stored document carries over from case to case, so both copies begin from what the
        // previous case left.
        Document server_copy = **start;
        Document local = **start;
        if (c.local_writes) local = update(base.id, {{"body", std::string("local ") + c.name}});
        if (c.server_writes) {
            // Flips the star so that the server's value is new each time: unset becomes 1 in the
            // second case, and that 1, by then stored, becomes 0 in the fourth.
            ASSERT_TRUE(server_copy.set(actor_b, "star", server_copy.get("star") == "1" ? "0" : "1"));
        }
        // Planted after the local edit, since update would have dropped it.
        add_receipt(base.id, server_two);

        auto result = receipt(server_copy, server_one, "v1");
        ASSERT_TRUE(result) << result.error().to_string();
        // The result is the merged document, so it differs from the local one when the server
        // brought writes.
        const bool saved = *result != local;
        EXPECT_EQ(saved, c.expect_saved);
        Rows expected_receipts;
        if (c.expect_receipt) expected_receipts.push_back({base.id, server_one, "v1"});
        if (!c.expect_saved) expected_receipts.push_back({base.id, server_two, "etag"});
        EXPECT_EQ(receipts(), expected_receipts) << "a save drops the receipts of every server";
        EXPECT_EQ(rows(fmt::format("SELECT json FROM planner_document WHERE id='{}'", base.id)), (Rows{{*result->to_json()}}));
    }
}

TEST_F(StoreOps, ReceiptReplacesAnOlderOneAndRefusesInconsistentCopies) {
    const Document doc = create(DocumentKind::Task, {{"title", "x"}});
    ASSERT_TRUE(receipt(doc, server_one, "old"));
    ASSERT_TRUE(receipt(doc, server_one, "new"));
    EXPECT_EQ(receipts(), (Rows{{doc.id, server_one, "new"}}));
    Document inconsistent = doc;
    // Changes the value but not which write it claims to be. Two values for one write can't be
    // merged, so the copy is refused.
    inconsistent.fields["title"].tips.begin()->second = "other value of the same write";
    auto refused = receipt(inconsistent, server_one, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), code(StoreError::InvalidDocument, "planner.invalid_document"));
    EXPECT_EQ(receipts(), (Rows{{doc.id, server_one, "new"}}));
}

TEST_F(StoreOps, ServersAndValidators) {
    const Document a = create(DocumentKind::Task, {{"title", "a"}});
    const Document b = create(DocumentKind::Note, {{"title", "b"}});
    auto set = [&](const std::string& url, std::optional<std::string> user) {
        auto done = with_driver([&](auto& driver) { return set_server(driver, url, user); });
        ASSERT_TRUE(done) << done.error().to_string();
    };
    set(server_two, "bob");
    set(server_one, "ann");
    EXPECT_EQ(load_servers(*store.container), (std::vector<std::pair<std::string, std::string>>{{server_one, "ann"}, {server_two, "bob"}}));

    ASSERT_TRUE(receipt(a, server_one, "va"));
    ASSERT_TRUE(receipt(b, server_two, "vb"));
    auto validators = load_validators(*store.container, server_one);
    ASSERT_TRUE(validators);
    // Both stored documents are listed. The second has a receipt from the other server only, so
    // here its validator is empty.
    EXPECT_EQ(*validators, (std::map<std::string, std::optional<std::string>, std::less<>>{{a.id, "va"}, {b.id, std::nullopt}}));

    set(server_one, "ann2");
    validators = load_validators(*store.container, server_one);
    ASSERT_TRUE(validators);
    EXPECT_EQ(validators->at(a.id), std::nullopt) << "a changed user name drops the server's receipts";
    EXPECT_EQ(load_servers(*store.container)->at(0).second, "ann2");

    set(server_two, std::nullopt);
    EXPECT_EQ(load_servers(*store.container)->size(), 1u);
    // The first receipt went with the changed user name, the second with its server.
    EXPECT_TRUE(receipts().empty());
    EXPECT_EQ(document_rows(), 2u) << "documents stay";
}

TEST_F(StoreOps, AnUnreadableRowIsPassedOverNamedAndLeftAlone) {
    const std::string bad = device(200);
    // The note fills the limit exactly, and a trailing space is still valid JSON, so the size
    // alone decides.
    const std::string too_long = *note_of_text_size(max_json_bytes, bad).to_json() + " ";
    struct Case {
        std::string name;
        std::string insert; // the row's values, as SQL
        std::string named;  // how the load names the row
    };
    // Doubled braces are fmt's escape, so the first row stores {not json. The last has no text id
    // to report, so it is named by its debug form.
    const std::vector<Case> cases = {
        {"JSON that does not parse", fmt::format("'{}', '{{not json'", bad), bad},
        {"a text one byte past the size limit", fmt::format("'{}', '{}'", bad, too_long), bad},
        {"a document with another id", fmt::format("'{}', '{}'", bad, *titled(DocumentKind::Task, "t", other_id).to_json()), bad},
        {"a blob where the text belongs", fmt::format("'{}', x'35'", bad), bad},
        {"an id that is not text", "x'01', '{}'", "Blob([1])"},
    };
    const Document first = create(DocumentKind::Task, {{"title", "first"}});
    const Document second = create(DocumentKind::Note, {{"title", "second"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(fmt::format("DELETE FROM planner_document WHERE id NOT IN ('{}','{}')", first.id, second.id));
        exec(fmt::format("INSERT INTO planner_document VALUES({})", c.insert));
        // hex shows the bytes of texts and blobs alike, so both kinds of bad row can be compared.
        const Rows stored = rows("SELECT hex(id), hex(json) FROM planner_document ORDER BY id");

        auto loaded = load_documents(*store.container);
        ASSERT_TRUE(loaded) << loaded.error().to_string();
        EXPECT_EQ(loaded->documents, (Documents{{first.id, first}, {second.id, second}}));
        EXPECT_EQ(loaded->unreadable, std::vector<std::string>{c.named});
        EXPECT_EQ(rows("SELECT hex(id), hex(json) FROM planner_document ORDER BY id"), stored) << "nothing is rewritten";
    }
    // The last bad row is still in the table and doesn't hinder loading a good one by its id.
    auto single = with_driver([&](auto& driver) { return load_document(driver, first.id); });
    ASSERT_TRUE(single && *single);
}

TEST_F(StoreOps, ReceiptsOfManyCopiesShareOneTransactionAndARefusedCopyLeavesTheOthers) {
    const Document fresh = titled(DocumentKind::Task, "from the server", std::string(32, 'a'));
    const std::string unreadable = std::string(32, 'b');
    exec(fmt::format("INSERT INTO planner_document VALUES('{}','not json')", unreadable));
    const Document known = create(DocumentKind::Task, {{"title", "here and there"}});
    // A copy new to the store, one whose stored row can't be read, and one equal to its stored
    // row.
    const std::vector<SettledCopy> copies = {{fresh, "\"1\""},
                                             {titled(DocumentKind::Task, "x", unreadable), "\"2\""},
                                             {known, "\"3\""}};

    auto recorded = with_driver([&](auto& driver) { return record_receipts(driver, copies, server_one); });
    ASSERT_TRUE(recorded) << recorded.error().to_string();
    ASSERT_EQ(recorded->size(), 3u);
    EXPECT_EQ((*recorded)[0], fresh);
    // Results keep the order of the copies, and the refused one holds its error in its own place
    // while the call as a whole succeeds.
    EXPECT_EQ((*recorded)[1], std::unexpected(code(StoreError::InvalidDocument, "planner.invalid_document")));
    EXPECT_EQ((*recorded)[2], known);
    Rows expected{{fresh.id, server_one, "\"1\""}, {known.id, server_one, "\"3\""}};
    // The created id is generated and may sort on either side of the a's.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(receipts(), expected);
    EXPECT_EQ(rows(fmt::format("SELECT json FROM planner_document WHERE id='{}'", unreadable)), (Rows{{"not json"}}));

    // Any other failure takes back every copy of the batch.
    const Document other = titled(DocumentKind::Task, "never stored", std::string(32, 'c'));
    // Without this table the receipt can't be written, so the document that came with it must not
    // stay; an id not stored before shows whether it did.
    exec("DROP TABLE planner_receipt");
    auto failed = with_driver([&](auto& driver) {
        return record_receipts(driver, std::vector<SettledCopy>{{other, "\"4\""}}, server_one);
    });
    EXPECT_FALSE(failed);
    EXPECT_TRUE(rows(fmt::format("SELECT id FROM planner_document WHERE id='{}'", other.id)).empty());
}

TEST_F(StoreOps, AWriteThatWouldPassTheSizeLimitIsRefusedAndKeepsBothInputs) {
    using Driver = kuv::persistence::Driver;
    auto outcome = [](const auto& result) -> PersistResult<void> {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    struct Case {
        std::string name;
        Document stored;
        std::function<PersistResult<void>(Driver&, const std::string& id)> write;
    };
    // Copies of one long note that two groups of devices edited apart.
    auto edited_by = [](const std::string& id, int first, char letter) {
        // One side brings five bodies of 250000 letters, 1250000 bytes, and fits. The groups start
        // at 0 and 5 and don't overlap, so a merge holds ten, 2500000 bytes, which is past the
        // limit.
        Document copy = titled(DocumentKind::Note, "minutes", id);
        add_concurrent_bodies(copy, first, 5, std::string(250000, letter));
        return copy;
    };
    const std::vector<Case> cases = {
        {"a local edit", note_of_text_size(max_json_bytes - 8, device(100)),
         [&](Driver& driver, const std::string& id) {
             return outcome(update_item(driver, id, {{"title", "minutes of the long meeting"}}, store.actor));
         }},
        {"a server copy merged", edited_by(device(101), 0, 'm'),
         [&](Driver& driver, const std::string& id) {
             return outcome(record_receipts(driver, edited_by(id, 5, 't'), server_one, "v1"));
         }},
        {"saving a merge made elsewhere", edited_by(device(102), 0, 'm'),
         [&](Driver& driver, const std::string& id) {
             // Here the merge is done in memory, so the limit has to be checked by save_document
             // too.
             Document merged = edited_by(id, 0, 'm');
             add_concurrent_bodies(merged, 5, 5, std::string(250000, 't'));
             return save_document(driver, merged);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& id = c.stored.id;
        ASSERT_TRUE(with_driver([&](Driver& driver) { return save_document(driver, c.stored); }));
        // Planted after the save, which would drop it. Finding it at the end shows that the
        // refused write took nothing along.
        add_receipt(id, server_two);
        auto written = with_driver([&](Driver& driver) { return c.write(driver, id); });
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), code(StoreError::TooLarge, "planner.too_large"));
        EXPECT_EQ(rows(fmt::format("SELECT json FROM planner_document WHERE id='{}'", id)), (Rows{{*c.stored.to_json()}}));
        EXPECT_EQ(rows(fmt::format("SELECT server FROM planner_receipt WHERE id='{}'", id)), (Rows{{server_two}}))
            << "the transaction is rolled back whole";
        auto loaded = load_documents(*store.container);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->unreadable.empty()) << "the store never writes what it cannot read";
    }
}

TEST_F(StoreOps, LoadDocumentsIsOrderedById) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(create(DocumentKind::Task, {{"title", std::to_string(i)}}).id);
    // Sorted here because the order of creation says nothing about the order of generated ids.
    std::ranges::sort(ids);
    auto loaded = load_documents(*store.container);
    ASSERT_TRUE(loaded);
    std::vector<std::string> keys;
    for (const auto& [id, _] : loaded->documents) keys.push_back(id);
    EXPECT_EQ(keys, ids);
}

TEST_F(StoreOps, ImmediateTransactionWaitsForAnotherConnectionThenFails) {
    const Document doc = create(DocumentKind::Task, {{"title", "x"}});
    auto other = kuv::persistence::ModelContainer::open(file_options(file), {}, {});
    ASSERT_TRUE(other);
    auto other_driver = (*other)->driver();
    // The write lock stays with this second connection until the thread commits.
    ASSERT_TRUE((*other_driver)->execute_batch("BEGIN IMMEDIATE"));

    // Waits for the lock: released within the busy timeout, the write goes through.
    std::thread releaser([&] {
        // The thread and the test share this driver handle; the test leaves it alone until the
        // join.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)(*other_driver)->commit();
    });
    const auto started = std::chrono::steady_clock::now();
    const Document updated = update(doc.id, {{"title", "after the lock"}});
    releaser.join();
    // Asks for 150 of the 200 milliseconds, as the thread may have begun its sleep before the
    // clock was read.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(updated.get("title"), "after the lock");

    ASSERT_TRUE((*other_driver)->execute_batch("BEGIN IMMEDIATE"));
    {
        auto driver = store.container->driver();
        // Nothing releases the second lock during the write, so the wait is cut to 100
        // milliseconds on the store's own connection.
        ASSERT_TRUE((*driver)->execute_batch("PRAGMA busy_timeout = 100"));
    }
    auto blocked = with_driver([&](auto& driver) { return update_item(driver, doc.id, {{"title", "blocked"}}, store.actor); });
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), (PersistenceError{PersistenceErrorKind::Driver, "database is locked in batch"}));
    ASSERT_TRUE((*other_driver)->rollback());
    auto stored = with_driver([&](auto& driver) { return load_document(driver, doc.id); });
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->get("title"), "after the lock");
}

} // namespace
} // namespace ostrel
