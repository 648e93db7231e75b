// An edit may start from the document the thread's last transaction wrote
// instead of the stored text; these tests change the database in every other
// way between two edits and expect the second edit to start from the change.
#include "store_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace ostrel {
namespace {

using namespace fixtures;

// Each test edits a document through the store, disturbs the database or the input, then edits
// again and checks that the second edit began from what the database really holds. The title
// usually carries the disturbance while the second edit touches another field, so a stale starting
// point shows up as an old title. Results are compared with a fresh read through load_document,
// which catches a returned document that differs from the stored one. The last test looks at the
// opposite side: with nothing changed in between, the statement log must show no read.
class WrittenDocument : public StoreTest {
protected:
    Document stored(const std::string& id) {
        auto loaded = with_driver([&](auto& driver) { return load_document(driver, id); });
        EXPECT_TRUE(loaded && *loaded);
        // The outer level of the result is a failed load and the inner one a missing document.
        // Either yields an empty Document, so the caller goes on to a failed comparison instead of
        // dereferencing nothing.
        return loaded && *loaded ? **loaded : Document{};
    }
    // The stored document with its title written by another device.
    Document retitled(const std::string& id, std::string_view title) {
        // Only this copy changes; each caller has to write it by the route under test. Setting the
        // title as actor_b keeps the change apart from edits made under the store's own actor.
        Document document = stored(id);
        EXPECT_TRUE(document.set(actor_b, "title", title));
        return document;
    }
};

TEST_F(WrittenDocument, AnEditStartsFromEveryChangeMadeSinceTheLastOne) {
    auto other = open_store(file_options(file));
    ASSERT_TRUE(other) << other.error().to_string();
    auto with_other_driver = [&](auto&& operation) {
        EXPECT_TRUE(other->container->save());
        auto driver = other->container->driver();
        return operation(**driver);
    };
    struct Case {
        // A change must leave the given title in the stored document of that id, by whatever route
        // the case is named after.
        std::string name;
        std::function<void(const std::string& id, const std::string& title)> change;
    };
    const std::vector<Case> cases = {
        {"another connection's edit",
         [&](const std::string& id, const std::string& title) {
             auto updated = with_other_driver([&](auto& driver) { return update_item(driver, id, {{"title", title}}, other->actor); });
             EXPECT_TRUE(updated) << updated.error().to_string();
         }},
        {"another connection's statement",
         [&](const std::string& id, const std::string& title) {
             const std::string json = *retitled(id, title).to_json();
             auto ran = with_other_driver([&](auto& driver) {
                 return driver.execute("UPDATE planner_document SET json=? WHERE id=?",
                                       {kuv::persistence::SqlValue::text(json), kuv::persistence::SqlValue::text(id)});
             });
             EXPECT_TRUE(ran) << ran.error().to_string();
         }},
        {"a save on this connection",
         [&](const std::string& id, const std::string& title) {
             const Document document = retitled(id, title);
             auto saved = with_driver([&](auto& driver) { return save_document(driver, document); });
             EXPECT_TRUE(saved) << saved.error().to_string();
         }},
        {"a statement on this connection",
         [&](const std::string& id, const std::string& title) {
             exec(fmt::format("UPDATE planner_document SET json='{}' WHERE id='{}'", *retitled(id, title).to_json(), id));
         }},
        {"a server's copy merged",
         [&](const std::string& id, const std::string& title) {
             const Document server_copy = retitled(id, title);
             auto merged = with_driver([&](auto& driver) {
                 return record_receipts(driver, server_copy, "https://one.example/dav", "v1");
             });
             EXPECT_TRUE(merged) << merged.error().to_string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own document, so one route's result cannot hide another's. The star
        // edit then makes this store the last writer before the change.
        const Document created = create(DocumentKind::Task, {{"title", "first"}});
        (void)update(created.id, {{"star", "1"}});
        const std::string title = "changed by " + c.name;
        c.change(created.id, title);
        // Only the body is edited here, so the new title can come from nowhere but the stored
        // change. Starting from the document written by the star edit would bring back "first".
        const Document edited = update(created.id, {{"body", "after"}});
        EXPECT_EQ(edited.get("title"), title);
        EXPECT_EQ(edited.get("star"), "1");
        EXPECT_EQ(edited, stored(created.id));
    }
}

TEST_F(WrittenDocument, ARefusedEditLeavesNoTrace) {
    const Document created = create(DocumentKind::Task, {{"title", "first"}});
    (void)update(created.id, {{"title", "kept"}});
    auto refused = with_driver([&](auto& driver) {
        // The title is acceptable alone, but the due value gets the whole edit refused, so
        // "dropped" must not survive in memory or in the database.
        return update_item(driver, created.id, {{"title", "dropped"}, {"due", "never"}}, store.actor);
    });
    ASSERT_FALSE(refused);
    const Document edited = update(created.id, {{"star", "1"}});
    EXPECT_EQ(edited.get("title"), "kept");
    // Creation counts as 1 for this actor and "kept" as 2; the star edit leaves the title's count
    // alone. A 3 would mean the refused edit had leaked into the starting document.
    EXPECT_EQ(edited.fields.at("title").seen.at(store.actor), 2u);
    EXPECT_EQ(edited, stored(created.id));
}

TEST_F(WrittenDocument, TextThatIsNotUtf8IsEditedAsItWasStored) {
    const Document created = create(DocumentKind::Task, {{"title", "a\xff"}});
    EXPECT_EQ(created.get("title"), "a\xff") << "the write returns what it was given";
    const Document edited = update(created.id, {{"star", "1"}});
    // The byte ff cannot occur in UTF-8, and reading the stored text gives U+FFFD, the bytes ef bf
    // bd, in its place. Starting from the document as handed to the write would keep the raw byte
    // and disagree with the database.
    EXPECT_EQ(edited.get("title"), "a\xef\xbf\xbd");
    EXPECT_EQ(edited, stored(created.id));
}

TEST_F(WrittenDocument, ARepeatedEditReadsNothing) {
    auto statements = std::make_shared<std::vector<std::string>>();
    auto options = file_options(dir.path() / "observed.sqlite");
    options.observer = std::make_shared<std::function<void(std::string_view)>>(
        [statements](std::string_view text) { statements->emplace_back(text); });
    auto observed = open_store(std::move(options));
    ASSERT_TRUE(observed) << observed.error().to_string();
    auto driver = observed->container->driver();
    auto created = create_document(**driver, DocumentKind::Task, {{"title", "first"}}, observed->actor);
    ASSERT_TRUE(created) << created.error().to_string();
    for (const std::string title : {"second", "third"}) {
        SCOPED_TRACE(title);
        // Dropping the log of the creation or the previous round leaves just this edit's
        // statements to count.
        statements->clear();
        auto edited = update_item(**driver, created->id, {{"title", title}}, observed->actor);
        ASSERT_TRUE(edited) << edited.error().to_string();
        // The triggers that count writes for the device's claim run inside the insert.
        std::erase_if(*statements, [](const std::string& text) { return text.starts_with("--"); });
        // Four entries leave no room for a SELECT between BEGIN and the writes. The assertion also
        // stops the test before the indexed checks below could run past the end.
        ASSERT_EQ(statements->size(), 4u);
        EXPECT_EQ(statements->front(), "BEGIN IMMEDIATE");
        EXPECT_TRUE(statements->at(1).starts_with("DELETE FROM planner_receipt")) << statements->at(1);
        EXPECT_TRUE(statements->at(2).starts_with("INSERT INTO planner_document")) << statements->at(2);
        EXPECT_EQ(statements->back(), "COMMIT");
    }
}

} // namespace
} // namespace ostrel
