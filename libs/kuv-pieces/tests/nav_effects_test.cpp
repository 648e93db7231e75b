/*
 * Exercises the effects that keep a sidebar's menu rows, selection, progress, back lock and
 * covered entry in step with its signals. Each test creates the effects under sidebar_owner,
 * changes a signal, calls drain_effects and then reads what the callbacks or the recorded commands
 * received. Effects also run once when they are created, so the first checks need no drain. The
 * revision signal made in start_rows ties two of them together: the rows effect bumps it, and the
 * progress effect sends again when it moves.
 */
#include "nav_sidebar_fixture.hpp"

#include <kuv/pieces/nav_effects.hpp>

#include <limits>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class NavEffectsTest : public NavSidebarTest {
protected:
    // One line per update the menu got: "<keys>@<selected>" and the changed
    // positions after a "~" ("*" for a full update).
    void start_rows(std::shared_ptr<const std::function<bool(const std::string&)>> keep = nullptr) {
        NavRowsEffectOptions<std::string> options;
        options.keep = std::move(keep);
        options.revision.emplace(create_signal(sidebar_owner, std::uint64_t{0}));
        // Keeps a handle to the signal the rows effect bumps, so tests can watch it. It is copied
        // here because options is moved away below.
        revision = options.revision;
        options.menu_rows = [this](const NavSnapshot<std::string>& items, std::optional<std::uint64_t> selected,
                                   std::optional<std::vector<std::uint64_t>> changed) {
            std::string line;
            for (const auto& key : items.keys) line += key;
            line += "@" + (selected ? std::to_string(*selected) : std::string("-")) + "~";
            // No list means a full update and gives "*", while an empty list would leave nothing
            // after the "~".
            if (!changed) line += "*";
            for (const auto position : changed.value_or(std::vector<std::uint64_t>{})) line += std::to_string(position);
            menu_updates.push_back(line);
        };
        with_owner(sidebar_owner, [&] {
            nav_sidebar::create_rows_effect(state, std::move(options));
            nav_sidebar::create_selection_effect(state);
        });
    }

    std::vector<std::string> menu_updates;
    std::optional<Signal<std::uint64_t>> revision;
};

TEST_F(NavEffectsTest, TheRowsFollowTheItemsAndKeepTheSelectionOnAnItem) {
    // The known keys are emptied first, so the full update checked below has to come from the
    // effect's own reading of the items.
    state->item_keys->clear();
    start_rows();
    EXPECT_EQ(selection->get_untracked(), "a") << "with items and no selection the first is selected";
    EXPECT_THAT(shown_pages(), ElementsAre("page a"));
    EXPECT_THAT(menu_updates, ElementsAre("abc@0~*"));

    keys->set({"a", "b", "c"});
    drain_effects();
    EXPECT_EQ(menu_updates.size(), 1U) << "unchanged items send nothing";

    badge->set("3");
    drain_effects();
    // Keys and selection are as before, so the update names positions 0, 1 and 2 instead of the
    // "*" that a change of the items brings.
    EXPECT_EQ(menu_updates.back(), "abc@0~012") << "only shown values changed: the rows are named";

    select("b");
    // b is selected and then drops out of the items. The page of a closed when b was chosen and
    // b's page closes now, hence a, b in closed. The first item left is c at position 0, which
    // gives "ca@0~*".
    keys->set({"c", "a"});
    drain_effects();
    EXPECT_EQ(menu_updates.back(), "ca@0~*");
    EXPECT_THAT(closed, ElementsAre("a", "b")) << "the selected item went with its page";
    EXPECT_EQ(selection->get_untracked(), "c") << "and the first item took its place";
    EXPECT_THAT(shown_pages(), ElementsAre("page c"));
    // After three pages in turn a single back action remains, so replaced pages leave none behind.
    EXPECT_EQ(state->back_actions->size(), 1U);
}

TEST_F(NavEffectsTest, AKeptSelectionStaysWithItsPage) {
    start_rows(std::make_shared<const std::function<bool(const std::string&)>>(
        [](const std::string& key) { return key == "b"; }));
    select("b");
    keys->set({"a", "c"});
    drain_effects();
    EXPECT_EQ(selection->get_untracked(), "b");
    EXPECT_THAT(shown_pages(), ElementsAre("page b"));
    // b is no longer among the items, so there is no position to mark and the line shows "-",
    // although b stays selected with its page.
    EXPECT_THAT(menu_updates.back(), "ac@-~*");

    select("a");
    keys->set({"c"});
    drain_effects();
    EXPECT_EQ(selection->get_untracked(), "c") << "the keep predicate refuses a";
}

// The mode is a plain shared value and not a signal, so it is set before start_rows; the effects
// read it when they are created.
TEST_F(NavEffectsTest, TheStackModeSelectsNothingByItself) {
    *state->mode = NavMode::Stack;
    start_rows();
    EXPECT_EQ(selection->get_untracked(), "");
    EXPECT_TRUE(state->pages.empty());
}

TEST_F(NavEffectsTest, InSwitchingModesNewItemsGetPagesInItemOrder) {
    *state->mode = NavMode::Switching;
    start_rows();
    EXPECT_THAT(shown_pages(), ElementsAre("page a", "page b", "page c"));
    // Takes and drops the commands of the start, so that the check at the end sees those of the
    // key change alone.
    commands();
    int bumps = 0;
    with_owner(sidebar_owner, [&] {
        create_effect([&] {
            (void)revision->get();
            ++bumps;
        });
    });
    keys->set({"d", "a", "b", "c"});
    drain_effects();
    // One run comes from creating the effect and one from the bump.
    EXPECT_EQ(bumps, 2) << "the revision is bumped after a change of the rows";
    EXPECT_THAT(open_keys(), ElementsAre("d", "a", "b", "c"));
    // Pages a, b and c are children 0, 1 and 2, and the new d is added as child 3. Order:3012 puts
    // it in front, after which a stands at position 1 and is selected there again.
    EXPECT_THAT(commands(), ElementsAre("Select:3", "Order:3012", "Select:1")) << "the new page, the order, the selection";
}

TEST_F(NavEffectsTest, ProgressIsMappedOntoTheItemsAndSentAgainAfterEveryRowChange) {
    start_rows();
    using Fractions = std::vector<std::pair<std::string, std::optional<double>>>;
    auto fractions = create_signal(sidebar_owner, Fractions{{"c", 1.5}, {"x", 0.5}, {"a", -0.2}, {"b", std::nullopt}});
    std::vector<std::string> sent;
    with_owner(sidebar_owner, [&] {
        nav_sidebar::create_progress_effect<std::string>(
            state, [fractions] { return fractions.get(); }, *revision,
            [&](const std::vector<NavProgressEntry>& entries) {
                std::string line;
                for (const auto& entry : entries) {
                    line += std::to_string(entry.position) + (entry.present ? "=" + std::to_string(entry.fraction) : "-") + " ";
                }
                sent.push_back(line);
            });
    });
    // Entries follow the order of the source, not of the items: c is position 2 and 1.5 becomes 1,
    // x has no position, a is position 0 and -0.2 becomes 0, and b at 1 has no value.
    EXPECT_THAT(sent, ElementsAre("2=1.000000 0=0.000000 1- ")) << "clamped, absent, unknown keys left out";

    // The raw values differ, but -1.0 clamps to 0 just as -0.2 did and x is left out. The
    // comparison is made on the mapped entries, so nothing is sent.
    fractions.set({{"c", 1.5}, {"x", 0.9}, {"a", -1.0}, {"b", std::nullopt}});
    drain_effects();
    EXPECT_EQ(sent.size(), 1U) << "the same entries are not sent again";

    // Infinity counts as absent here and is not clamped to 1 like other large values.
    fractions.set({{"a", std::numeric_limits<double>::quiet_NaN()}, {"b", std::numeric_limits<double>::infinity()}});
    drain_effects();
    EXPECT_EQ(sent.back(), "0- 1- ") << "non-finite fractions show no progress";

    badge->set("new");
    drain_effects();
    EXPECT_EQ(sent.size(), 3U) << "changed rows send the unchanged progress again";
}

TEST_F(NavEffectsTest, AnOpenEntryInTheSplitModeLocksTheBackStepOnce) {
    auto gate = create_signal(sidebar_owner, false);
    state->gate = Binding<bool>::of(gate);
    state->mode_signal.emplace(create_signal(sidebar_owner, NavMode::Split));
    state->gated_keys = std::make_shared<const std::function<bool(const std::string&)>>(
        [](const std::string& key) { return key != "c"; });
    auto presented = std::make_shared<bool>(false);
    std::vector<bool> holds;
    with_owner(sidebar_owner, [&] {
        nav_sidebar::create_back_lock_effect(state, presented, [&](bool raise) { holds.push_back(raise); });
    });
    selection->set("a");
    gate.set(true);
    drain_effects();
    EXPECT_TRUE(*presented);
    selection->set("b");
    drain_effects();
    EXPECT_THAT(holds, ElementsAre(true)) << "another listed key keeps the one lock";

    struct Step {
        const char* name;
        std::function<void()> change;
        bool locked;
    };
    // The steps share one state and each starts where the one before it ended, so their order
    // matters.
    const std::vector<Step> steps{
        {"leaving the split mode releases", [&] { state->mode_signal->set(NavMode::Stack); }, false},
        {"back in the split mode locks again", [&] { state->mode_signal->set(NavMode::Split); }, true},
        {"a key the list does not show for releases", [&] { selection->set("c"); }, false},
        {"a listed key locks", [&] { selection->set("a"); }, true},
        {"closing the entry releases", [&] { gate.set(false); }, false},
        {"clearing the selection keeps it released", [&] {
             // Both writes come before the drain, which leaves the effect with an open gate and an
             // empty selection.
             gate.set(true);
             selection->set("");
         }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        drain_effects();
        EXPECT_EQ(*presented, step.locked);
        EXPECT_EQ(holds.back(), step.locked);
    }
    // One hold came before the table and one from each of the first five steps. The last step
    // starts released and stays released, so it adds none: 1 + 5 = 6.
    EXPECT_EQ(holds.size(), 6U);
}

TEST_F(NavEffectsTest, TheCoveredStackOpensAndClosesTheEntryWithTheGate) {
    auto gate = create_signal(sidebar_owner, false);
    state->gate = Binding<bool>::of(gate);
    state->gated = true;
    state->cover_enabled = true;
    *state->mode = NavMode::Stack;
    with_owner(sidebar_owner, [&] {
        nav_sidebar::create_selection_effect(state);
        nav_sidebar::create_presented_effect(state);
    });
    select("b");
    // With the gate closed the selection alone builds no page; b waits until the gate opens.
    EXPECT_TRUE(state->pages.empty());
    commands();

    gate.set(true);
    drain_effects();
    EXPECT_THAT(commands(), ElementsAre("Pushed:Tb"));
    EXPECT_THAT(shown_pages(), ElementsAre("page b"));
    EXPECT_EQ(state->selected, "b");

    gate.set(false);
    drain_effects();
    EXPECT_THAT(commands(), ElementsAre("Pop"));
    EXPECT_TRUE(state->pages.empty());
    EXPECT_THAT(closed, ElementsAre("b"));
    EXPECT_EQ(state->back_actions->size(), 1U) << "the cover's own back action stays";
}

} // namespace
} // namespace kuv::testing
