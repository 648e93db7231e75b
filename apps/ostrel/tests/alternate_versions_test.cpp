// Concurrent values of the title and the notes, left by a merge of copies
// edited on several devices, offered in the open editor; keeping one is a
// local write that resolves the conflict.
#include "editor_fixture.hpp"

#include <gmock/gmock.h>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the open editor's version rows through a headless tree. SetUp creates one inbox task,
// mounts the pane and opens the task, so each later merge reaches an editor that is already
// showing it. Tests merge edits into `task`, read the offered values back through the keep
// buttons, and click one with `keep`. Results are then compared in the pane, in the held document
// and in the stored one.
class AlternateVersionsTest : public EditorTest {
protected:
    std::string task;

    void SetUp() override {
        EditorTest::SetUp();
        task = create_in("inbox", DocumentKind::Task, "Plan the trip", {{"body", "Pack"}});
        mount_pane();
        open(task);
    }

    // Each edit pairs an actor with the value it wrote. Effects are drained so that the pane has
    // caught up with the merge before a test reads its rows.
    void merge_edits(const std::string& field, const std::vector<std::pair<std::string, std::string>>& edits) {
        merge_from_devices(task, field, edits);
        kuv::drain_effects();
    }

    // The rows of the shown sections, top to bottom: each value with its keep button.
    std::vector<std::pair<std::string, kuv::NodeId>> rows() const {
        std::vector<std::pair<std::string, kuv::NodeId>> out;
        // The button is the anchor: a value counts as offered only if it has one, and its text is
        // the label just before it.
        for (const kuv::NodeId button : buttons_titled("Keep this version")) {
            out.emplace_back(label_before(button), button);
        }
        return out;
    }
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (const auto& [value, button] : rows()) out.push_back(value);
        return out;
    }
    // The cards the node lies in, counted up to the window.
    std::size_t cards_around(kuv::NodeId node) const {
        std::size_t cards = 0;
        // Counting starts at the parent, so the node's own surface is left out, and ends at the
        // node that has no parent.
        for (auto at = headless->node(node)->parent; at; at = headless->node(*at)->parent)
            if (headless->node(*at)->surface == kuv::ShownSurface::Card) ++cards;
        return cards;
    }
    // `row` counts through the title's and the notes' sections together, and `at` throws if there
    // is no such row. The button is looked up anew at each call, since a merge or an earlier keep
    // may have changed the rows.
    void keep(std::size_t row) {
        HeadlessTree::inject(rows().at(row).second, kuv::ev::Clicked{});
        kuv::drain_effects();
    }
};

// Offered inside the item's card, not in a card of their own within it.
TEST_F(AlternateVersionsTest, VersionsStandInTheItemsCardNotInACardOfTheirOwn) {
    merge_edits("title", {{actor_b, "Plan the holiday"}, {actor_c, "Book the trip"}});
    ASSERT_FALSE(rows().empty());
    for (const auto& [value, button] : rows()) {
        SCOPED_TRACE(value);
        // Exactly one: two would mean a nested card, none would mean the versions stand outside
        // the item's card.
        EXPECT_EQ(cards_around(button), 1u);
    }
}

TEST_F(AlternateVersionsTest, OnlyDifferentConcurrentValuesAreOffered) {
    EXPECT_THAT(values(), IsEmpty()) << "one tip";
    // Two devices wrote the same text, so `versions` holds it once and there is nothing to choose
    // between.
    merge_edits("title", {{actor_b, "Plan the holiday"}, {actor_c, "Plan the holiday"}});
    EXPECT_THAT(held(task).versions("title"), ElementsAre("Plan the holiday"));
    EXPECT_THAT(values(), IsEmpty()) << "two tips with one value";
}

TEST_F(AlternateVersionsTest, ThreeDevicesTitlesAreListedInByteOrderAndKeepingAnyResolvesThem) {
    const std::vector<std::pair<std::string, std::string>> edits = {
        {actor_a, "plan the trip"}, {actor_b, "Plan the trip!"}, {actor_c, "Book the trip"}};
    // Capitals sort before small letters in byte order: B, P, then p. This differs from the order
    // in which the edits are merged.
    const std::vector<std::string> in_byte_order = {"Book the trip", "Plan the trip!", "plan the trip"};
    for (std::size_t kept = 0; kept < in_byte_order.size(); ++kept) {
        SCOPED_TRACE(in_byte_order[kept]);
        // The round before left its kept title, so each round first returns to the same single
        // title.
        scene->edit_field(task, "title", "Plan the trip");
        merge_edits("title", edits);
        ASSERT_THAT(values(), ElementsAreArray(in_byte_order));
        const std::string winner = held(task).get("title");
        EXPECT_THAT(in_byte_order, ::testing::Contains(winner)) << "the winner is among them";

        // Each of the three values is kept in turn. Whichever one wins the merge, two rounds
        // therefore keep a value that was not the winner.
        keep(kept);
        EXPECT_THAT(values(), IsEmpty());
        const Document stored_task = stored_documents().at(task);
        EXPECT_THAT(stored_task.versions("title"), ElementsAre(in_byte_order[kept]));
        EXPECT_EQ(field_text("item_title"), in_byte_order[kept]) << "the title field shows the kept title";
    }
}

TEST_F(AlternateVersionsTest, TitleAndNotesAreResolvedApart) {
    merge_edits("title", {{actor_b, "Trip to Lyon"}, {actor_c, "Trip to Nantes"}});
    merge_edits("body", {{actor_b, "Pack\nthe tent"}, {actor_c, ""}});
    // Rows 0 and 1 are the titles, rows 2 and 3 the notes, where the empty text sorts before
    // "Pack".
    EXPECT_THAT(values(), ElementsAre("Trip to Lyon", "Trip to Nantes", "", "Pack\nthe tent"))
        << "the title's section first; an empty value is a version too";

    keep(2);
    EXPECT_EQ(stored(task, "body"), "") << "the empty notes kept";
    EXPECT_THAT(values(), ElementsAre("Trip to Lyon", "Trip to Nantes")) << "the title's conflict stays";
    EXPECT_THAT(held(task).versions("title"), ElementsAre("Trip to Lyon", "Trip to Nantes"));
}

TEST_F(AlternateVersionsTest, TypingInTheTitleResolvesItsConflict) {
    merge_edits("title", {{actor_b, "Trip to Lyon"}, {actor_c, "Trip to Nantes"}});
    ASSERT_THAT(values(), ::testing::SizeIs(2));
    // The typed text equals neither version, yet it replaces both and becomes the only one stored.
    send("item_title", kuv::ev::TextChanged{"Trip to Lyon and Nantes"});
    EXPECT_THAT(values(), IsEmpty());
    EXPECT_THAT(stored_documents().at(task).versions("title"), ElementsAre("Trip to Lyon and Nantes"));
}

TEST_F(AlternateVersionsTest, AFailedKeepLeavesTheVersionsAndShowsTheErrorLine) {
    merge_edits("title", {{actor_b, "Trip to Lyon"}, {actor_c, "Trip to Nantes"}});
    exec("PRAGMA query_only=1");
    keep(0);
    exec("PRAGMA query_only=0");
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
    // Pane and store must agree after the failure: had the rows gone without a saved choice, the
    // conflict would remain with no way shown to settle it.
    EXPECT_THAT(values(), ElementsAre("Trip to Lyon", "Trip to Nantes"));
    EXPECT_THAT(stored_documents().at(task).versions("title"), ElementsAre("Trip to Lyon", "Trip to Nantes"));
}

} // namespace
} // namespace ostrel
