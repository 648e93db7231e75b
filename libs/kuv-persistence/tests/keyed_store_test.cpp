#include <kuv/persistence/keyed_store.hpp>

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
    store.upsert({{2, 3, 4.0}});
    EXPECT_EQ(store.get(2, 3), 4.0);

    const model::KeyHandle absent = model::intern(model::Key::pair(7, 7));
    store.remove("unlink", model::ChangeKind::Delete, absent);
    model::unsubscribe(id);
    EXPECT_EQ(paths, (std::vector<std::vector<model::KeyHandle>>{
                         {link, first}, {link, model::no_key}, {link, absent}, {link, model::no_key}}));
    EXPECT_EQ(store.version(), 5u);
    EXPECT_FALSE(store.get(7, 7));
}

} // namespace
} // namespace kuv::persistence
