// A scene that reads its stored documents in parts, the first as it is
// loaded and the rest from the main loop, on a real database file: the rows
// and counts after every part against a derivation over everything held,
// writes made while the parts are read, a search typed meanwhile and an
// unreadable row, compared with a scene that read them all at once.
#include "scene_fixture.hpp"
#include "support/test_loop.hpp"

#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/item_list.hpp>

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using fixtures::SceneTest;
using testing::TestLoop;

constexpr int stored_items = 700;

class SceneLoadingTest : public SceneTest {
protected:
    static void SetUpTestSuite() { TestLoop::install(); }

    std::string list_id;
    std::string first_item;
    std::string last_item;
    std::string unreadable_id = std::string(32, 'e');

    // Items in the inbox and in a list, some starred, dated, tagged or
    // trashed, with "zinc" in every third title; and one unreadable row. Two
    // lists are stored after the items moved under them, so they are read in
    // a later part than their items: one live, whose items leave the inbox
    // then, and one trashed, whose items stay in it.
    void store_items() {
        list_id = create_in("inbox", DocumentKind::List, "Errands");
        std::vector<std::string> items;
        with_driver([&](kuv::persistence::Driver& driver) {
            for (int n = 0; n < stored_items; ++n) {
                std::vector<FieldEdit> edits{{"title", n % 3 == 0 ? fmt::format("Buy zinc {}", n) : fmt::format("Call {}", n)}};
                if (n % 4 == 0) edits.push_back({"star", "1"});
                if (n % 5 == 0) edits.push_back({"due", "2025-03-10"});
                if (n % 6 == 0) edits.push_back({"tag:home", "1"});
                if (n % 7 == 0) edits.push_back({"parent", list_id});
                if (n % 11 == 0) edits.push_back({"trash", "1"});
                auto created = create_document(driver, n % 9 == 0 ? DocumentKind::Note : DocumentKind::Task, edits, store.actor);
                if (!created) {
                    ADD_FAILURE() << created.error().to_string();
                    return 0;
                }
                if (first_item.empty()) first_item = created->id;
                items.push_back(created->id);
                last_item = created->id;
            }
            return 0;
        });
        exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{{not json')", unreadable_id));
        const std::string later_list = create_in("inbox", DocumentKind::List, "Read later");
        const std::string trashed_list = create_in("inbox", DocumentKind::List, "Old errands");
        scene->edit_field(trashed_list, "trash", "1");
        for (std::size_t n = 1; n < items.size(); n += 8) scene->edit_field(items[n], "parent", later_list);
        for (std::size_t n = 3; n < items.size(); n += 8) scene->edit_field(items[n], "parent", trashed_list);
    }

    Scene load(DocumentLoading loading) {
        auto loaded = kuv::with_owner(owner, [&] { return Scene::load(store, clock, loading); });
        EXPECT_TRUE(loaded) << loaded.error().to_string();
        return std::move(*loaded);
    }

    // Runs the posted parts until the scene has read them all.
    static void finish_loading(const Scene& loading) {
        for (int turn = 0; turn < 100000 && loading.loading.get_untracked(); ++turn) TestLoop::advance(1);
        ASSERT_FALSE(loading.loading.get_untracked()) << "the parts never ended";
    }

    // The rows and counts shown after the part just read against what a
    // derivation over every held document gives: the rows derived anew when
    // the order changes and changes back, the counts walked one by one.
    static void expect_derived_over_everything_held(const Scene& loading) {
        const auto rows = kuv::untracked([&] { return ids_of(loading.visible_items()); });
        const auto counts = kuv::untracked([&] { return loading.smart_list_counts.get(); });
        const SortMode mode = loading.sort.get_untracked();
        loading.sort.set(mode == SortMode::Title ? SortMode::Due : SortMode::Title);
        kuv::untracked([&] { return loading.visible_items(); });
        loading.sort.set(mode);
        EXPECT_EQ(rows, kuv::untracked([&] { return ids_of(loading.visible_items()); }));
        for (std::size_t position = 0; position < smart_list_count; ++position) {
            const std::string_view list = smart_list_destination(position);
            SCOPED_TRACE(list);
            EXPECT_EQ(counts.at(position), kuv::untracked([&] { return destination_count(loading, list); }));
        }
    }

    static std::vector<std::string> ids_of(const std::vector<DocumentRef>& rows) {
        std::vector<std::string> ids;
        for (const DocumentRef& row : rows) ids.push_back(row->id);
        return ids;
    }

    // What a scene that read every document at once shows for the same view.
    void expect_shows_as_whole(const Scene& in_parts) {
        const Scene whole = load(DocumentLoading::Whole);
        whole.destination.set(in_parts.destination.get_untracked());
        whole.search.set(in_parts.search.get_untracked());
        whole.sort.set(in_parts.sort.get_untracked());
        auto reopened = open_store(fixtures::file_options(file));
        ASSERT_TRUE(reopened) << reopened.error().to_string();
        auto stored = load_documents(*reopened->container);
        ASSERT_TRUE(stored) << stored.error().to_string();
        EXPECT_EQ(fixtures::values_of(in_parts.documents.get_untracked()), stored->documents);
        EXPECT_EQ(in_parts.unreadable.get_untracked(), std::vector<std::string>{unreadable_id});
        EXPECT_EQ(kuv::untracked([&] { return ids_of(in_parts.visible_items()); }),
                  kuv::untracked([&] { return ids_of(whole.visible_items()); }));
        EXPECT_EQ(kuv::untracked([&] { return in_parts.smart_list_counts.get(); }),
                  kuv::untracked([&] { return whole.smart_list_counts.get(); }));
        EXPECT_EQ(kuv::untracked([&] { return in_parts.tag_names(); }), kuv::untracked([&] { return whole.tag_names(); }));
    }
};

// Each view as the parts are read: the destination, the search and the order.
struct PartView {
    std::string destination;
    std::string search;
    SortMode mode;
};

TEST_F(SceneLoadingTest, TheFirstPartIsShownAtOnceAndEachLaterPartJoinsTheRowsAndCounts) {
    store_items();
    const std::vector<PartView> views = {
        {"inbox", "", SortMode::Focus},  {"today", "", SortMode::Due}, {"all", "zinc", SortMode::Title},
        {"planned", "", SortMode::Focus}, {"trash", "", SortMode::Due},
    };
    for (const PartView& view : views) {
        SCOPED_TRACE(view.destination + " \"" + view.search + "\"");
        const Scene scene = load(DocumentLoading::InParts);
        ASSERT_TRUE(scene.loading.get_untracked()) << "the first part does not read them all";
        EXPECT_FALSE(scene.documents.get_untracked().empty()) << "the first part is held before the load returns";
        EXPECT_FALSE(kuv::untracked([&] { return scene.visible_items(); }).empty()) << "the first frame lists items";
        scene.destination.set(Destination::parse(view.destination));
        scene.search.set(view.search);
        scene.sort.set(view.mode);
        std::size_t parts = 1;
        for (std::size_t held = 0; scene.loading.get_untracked(); ++parts) {
            expect_derived_over_everything_held(scene);
            TestLoop::advance(1);
            const std::size_t now_held = scene.documents.get_untracked().size();
            ASSERT_LE(held, now_held);
            held = now_held;
            ASSERT_LT(parts, 100000u) << "the parts never ended";
        }
        EXPECT_GT(parts, 2u);
        expect_derived_over_everything_held(scene);
        EXPECT_EQ(scene.error.get_untracked(), "");
        expect_shows_as_whole(scene);
    }
    const Scene scene = load(DocumentLoading::InParts);
    finish_loading(scene);
    const std::string rows = std::to_string(kuv::untracked([&] { return scene.visible_items().size(); }));
    EXPECT_NE(kuv::untracked([&] { return item_count_badge(scene); }).find(rows), std::string::npos);
}

// Edits of a document read in the first part and of one not read yet, a
// capture and a search while the parts are read: the edited versions are
// the ones held, the captured item is there once, and the search reaches
// every document.
TEST_F(SceneLoadingTest, WritesAndASearchWhileLoadingReachEveryDocument) {
    store_items();
    const Scene scene = load(DocumentLoading::InParts);
    ASSERT_TRUE(scene.loading.get_untracked());

    const std::vector<std::pair<std::string, std::string>> edits = {
        {first_item, "Buy zinc, edited once read"},
        {last_item, "Buy zinc, edited before it was read"},
    };
    for (const auto& [id, title] : edits) scene.edit_field(id, "title", title);
    scene.create_item(DocumentKind::Task, "Zinc captured while loading");
    scene.search.set("zinc");
    const std::size_t rows_while_loading = kuv::untracked([&] { return scene.visible_items().size(); });
    EXPECT_EQ(scene.error.get_untracked(), "");

    finish_loading(scene);
    EXPECT_LT(rows_while_loading, kuv::untracked([&] { return scene.visible_items().size(); }));
    for (const auto& [id, title] : edits) {
        EXPECT_EQ(scene.documents.with_untracked([&](const SharedDocuments& held) { return held.at(id)->get("title"); }), title);
    }
    expect_shows_as_whole(scene);
}

TEST_F(SceneLoadingTest, AnEmptyStoreEndsLoadingAtTheFirstPart) {
    const Scene scene = load(DocumentLoading::InParts);
    EXPECT_FALSE(scene.loading.get_untracked());
    EXPECT_TRUE(scene.documents.get_untracked().empty());
    EXPECT_TRUE(scene.unreadable.get_untracked().empty());
}

} // namespace
} // namespace ostrel
