// A many-to-many relation of tasks and tags through an ordered link table.
#include "test_driver.hpp"
#include "test_model.hpp"

#include <kuv/persistence/many_to_many.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using model::ChangeKind;
using Keys = std::vector<model::KeyHandle>;

// Fixture with three tasks and three tags joined by rows of a link table. The orphan callbacks
// note their calls as text instead of deleting anything, so a test can read off what a cascade
// asked for. The directory is declared first and so outlives the container member.
class ManyToMany : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    MemoryModel task = task_model("task");
    MemoryModel tag = task_model("tag");
    const model::KeyHandle link_model = model_type("task_tag");
    std::shared_ptr<ModelContainer> container;
    std::shared_ptr<ManyToManyRelation> relation;
    std::shared_ptr<KeyedStore> store = std::make_shared<KeyedStore>(model_type("task_tag"));
    std::vector<std::string> orphans;

    void SetUp() override {
        ContainerOptions options;
        options.path = dir.path() / "links.sqlite";
        ModelDeclarations declarations;
        declarations.models = {task.registration(), tag.registration()};
        // The hook runs while the container opens, so the link rows are in place before a relation
        // is wired. Task 1 has tags 10, 11 and 12, task 2 has tag 10, and task 3 has tag 12.
        declarations.first_hooks.emplace_back([](ModelContainer& c) {
            return (*c.driver())->execute_batch(R"(
                CREATE TABLE "task_tag" ("task_id" INTEGER, "tag_id" INTEGER, "position" REAL);
                INSERT INTO "task_tag" VALUES (1, 10, 2.0), (1, 11, 1.0), (1, 12, 1.0), (2, 10, 0), (3, 12, 0);)");
        });
        auto opened = ModelContainer::open(options, std::move(declarations), {});
        ASSERT_TRUE(opened) << opened.error().to_string();
        container = *opened;
    }

    // Called by each test itself, after SetUp, because the delete rule is fixed when the relation
    // is built. Adding the relation to the container completes the wiring.
    void wire(DeleteRule left_rule) {
        ManyToManyWiring wiring;
        wiring.table_sql = quote_ident("task_tag");
        wiring.link_table_name = "task_tag";
        wiring.left_table_name = "task";
        wiring.right_table_name = "tag";
        wiring.left_column = "task_id";
        wiring.right_column = "tag_id";
        wiring.name = "tags";
        wiring.inverse_name = "tasks";
        wiring.left_model = task.type();
        wiring.right_model = tag.type();
        wiring.link_model = link_model;
        wiring.ordered = true;
        wiring.left_rule = left_rule;
        wiring.link_store = store;
        wiring.delete_orphan_right = [this](model::KeyHandle id) { orphans.push_back("tag " + std::to_string(id)); };
        wiring.delete_orphan_left = [this](model::KeyHandle id) { orphans.push_back("task " + std::to_string(id)); };
        relation = std::make_shared<ManyToManyRelation>(container, std::move(wiring));
        container->add_relation(relation);
    }

    // Link rows are not a registered model here; their pending edits are
    // noted as the model layer would for a declared one.
    void note_link(model::KeyHandle left, model::KeyHandle right, ChangeKind kind) {
        model::emit({link_model, model::intern(model::Key::pair(left, right))}, "", kind);
    }
};

TEST_F(ManyToMany, SidesListInPositionOrKeyOrder) {
    wire(DeleteRule::Unlink);
    EXPECT_EQ(relation->linked(1, true), (Keys{11, 12, 10})) << "by position, then by key";
    // The right side goes by key alone: by position, task 2 at 0 would come before task 1 at 2.0.
    EXPECT_EQ(relation->linked(10, false), (Keys{1, 2}));
    EXPECT_EQ(relation->position(1, 10), 2.0);
    // A pair without a link row has position zero, not an error.
    EXPECT_EQ(relation->position(9, 9), 0.0);
    store->upsert({{1, 10, 7.0}});
    EXPECT_EQ(relation->position(1, 10), 7.0) << "the link rows in memory come first";
}

TEST_F(ManyToMany, LinkChangesAnnounceBothSidesAndOnlyPositionMatters) {
    wire(DeleteRule::Unlink);
    std::vector<std::pair<model::KeyHandle, std::string>> announced;
    // The second path part is the key of the row whose list changed, on whichever side it lies.
    const auto id = model::subscribe([&](const model::ModelChange& change) {
        if (change.kind == ChangeKind::Linked) announced.emplace_back(change.path[1], change.property);
    });
    EXPECT_EQ(relation->linked(1, true).size(), 3u);
    const model::KeyHandle pair = model::intern(model::Key::pair(1, 10));
    model::emit({link_model, pair, 1}, "note", ChangeKind::Update);
    EXPECT_TRUE(announced.empty());
    // A new position can reorder a list, so both ends are told: task 1 under the relation's name,
    // then tag 10 under the inverse name.
    model::emit({link_model, pair, 2}, "position", ChangeKind::Update);
    model::unsubscribe(id);
    EXPECT_EQ(announced, (std::vector<std::pair<model::KeyHandle, std::string>>{{1, "tags"}, {10, "tasks"}}));
}

TEST_F(ManyToMany, CascadeDeletesOnlyRowsLeftWithoutLinks) {
    wire(DeleteRule::Cascade);
    // The relation learns of the deletion from this model change alone; nothing calls it directly.
    // Under the cascade rule it then looks at the tags task 1 was linked to.
    model::emit({task.type(), 1}, "", ChangeKind::Delete);
    EXPECT_EQ(orphans, std::vector<std::string>{"tag 11"}) << "10 and 12 keep links to other tasks";
}

TEST_F(ManyToMany, OtherRulesOnlyDropTheLinks) {
    wire(DeleteRule::Unlink);
    // Lists the tag once before the deletion, so that the second listing has to differ from a
    // result already loaded.
    EXPECT_EQ(relation->linked(12, false), (Keys{1, 3}));
    model::emit({task.type(), 3}, "", ChangeKind::Delete);
    EXPECT_TRUE(orphans.empty());
    EXPECT_EQ(relation->linked(12, false), Keys{1}) << "the deleted row left the other side's cached lists";
}

} // namespace
} // namespace kuv::persistence
