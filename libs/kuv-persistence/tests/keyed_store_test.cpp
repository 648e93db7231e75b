/*
 * Exercises a store of link rows, each addressed by a pair of keys and carrying a position. Writes
 * go in through upsert and leave through remove, which announces its changes to model subscribers
 * under the store's link key. The first test follows contents, version and announced paths through
 * a series of calls; the second looks at what a removal hands to subscribers and effects under
 * capture and suppression.
 */
#include <kuv/persistence/keyed_store.hpp>

#include <kuv/reactive/effect.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

TEST(KeyedStore, UpsertReplacesInPlaceAndRemovalAnnounces) {
    const model::KeyHandle link = model::intern(model::Key::text("link_rows"));
    KeyedStore store(link);
    store.upsert({{1, 2, 0.5}, {1, 3, 1.5}, {2, 3, 2.5}});
    EXPECT_EQ(store.version(), 1u) << "one per call, not per item";
    store.upsert({{1, 3, 9.0}});
    EXPECT_EQ(store.get(1, 3), 9.0);

    std::vector<std::vector<model::KeyHandle>> paths;
    const auto id = model::subscribe([&](const model::ModelChange& change) {
        EXPECT_EQ(change.property, "unlink");
        EXPECT_EQ(change.kind, model::ChangeKind::Delete);
        paths.push_back(change.path);
    });
    const model::KeyHandle first = model::intern(model::Key::pair(1, 2));
    store.remove("unlink", model::ChangeKind::Delete, first);
    EXPECT_TRUE(store.lacks(first));
    EXPECT_EQ(store.get(1, 3), 9.0);
    EXPECT_EQ(store.get(2, 3), 2.5);
    // Row (2, 3) stood behind the removed one, so this write shows that its pair still leads to
    // the right row after the removal.
    store.upsert({{2, 3, 4.0}});
    EXPECT_EQ(store.get(2, 3), 4.0);

    const model::KeyHandle absent = model::intern(model::Key::pair(7, 7));
    store.remove("unlink", model::ChangeKind::Delete, absent);
    model::unsubscribe(id);
    // A removal sends two changes, first the pair's own path and then the collection path ending
    // in no_key. The absent pair (7, 7) is announced in the same way.
    EXPECT_EQ(paths, (std::vector<std::vector<model::KeyHandle>>{
                         {link, first}, {link, model::no_key}, {link, absent}, {link, model::no_key}}));
    // Three upserts and two removals make five; removing an absent pair counts too.
    EXPECT_EQ(store.version(), 5u);
    EXPECT_FALSE(store.get(7, 7));
}

// What the observers of a removal see: payloads only while changes are
// captured and only for a deletion, nothing while they are suppressed, when
// the triggers of the removed pair and of the collection still run again.
TEST(KeyedStore, CaptureAttachesTheRemovedItemAndSuppressionOnlyWakes) {
    kuv::testing::on_fresh_thread([] {
        const model::KeyHandle link = model::intern(model::Key::text("captured_links"));
        const model::KeyHandle second = model::intern(model::Key::pair(4, 5));
        std::vector<model::ModelChange> seen;
        const auto id = model::subscribe([&](const model::ModelChange& change) { seen.push_back(change); });
        // The second of three rows of a store of their own.
        auto remove_second = [&](model::ChangeKind kind) {
            // A new store on each call brings back the row an earlier call removed. Clearing after
            // the upsert leaves just the changes of the removal in the list.
            KeyedStore store(link);
            store.upsert({{4, 4, 0.5}, {4, 5, 1.5}, {4, 6, 2.5}});
            seen.clear();
            store.remove("unlink", kind, second);
        };

        remove_second(model::ChangeKind::Delete);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FALSE(seen[0].value || seen[0].index) << "nothing captured";

        {
            const model::CaptureChanges capture;
            remove_second(model::ChangeKind::Delete);
            ASSERT_EQ(seen.size(), 2u);
            ASSERT_TRUE(seen[0].value && seen[0].index);
            const auto* item = seen[0].value->get<LinkItem>();
            ASSERT_TRUE(item);
            EXPECT_EQ(std::tuple(item->first, item->second, item->position), std::tuple(4u, 5u, 1.5));
            ASSERT_TRUE(seen[0].index->get<std::uint64_t>());
            // The index is zero-based and taken before the removal: (4, 5) stood between (4, 4)
            // and (4, 6).
            EXPECT_EQ(*seen[0].index->get<std::uint64_t>(), 1u);
            EXPECT_FALSE(seen[1].value || seen[1].index) << "the collection change carries none";

            remove_second(model::ChangeKind::Update);
            EXPECT_FALSE(seen[0].value || seen[0].index) << "only a deletion carries the item";
        }

        int pair_runs = 0, collection_runs = 0;
        kuv::create_effect([&] {
            model::track_path({link, second});
            ++pair_runs;
        });
        kuv::create_effect([&] {
            model::track_path({link, model::no_key});
            ++collection_runs;
        });
        kuv::drain_effects();
        {
            const model::SuppressChanges suppress;
            remove_second(model::ChangeKind::Delete);
        }
        kuv::drain_effects();
        EXPECT_TRUE(seen.empty()) << "no observer sees a suppressed change";
        // One run comes from creating the effect, the other from the suppressed block.
        EXPECT_EQ(pair_runs, 2);
        EXPECT_EQ(collection_runs, 2);
        EXPECT_FALSE(model::changes_suppressed());
        model::unsubscribe(id);
    });
}

} // namespace
} // namespace kuv::persistence
