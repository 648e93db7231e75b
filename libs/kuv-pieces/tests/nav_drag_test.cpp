/*
 * Checks which sidebar rows may be dragged where, first on the bare rules and then on the guards
 * and actions built from them. Small tables of items are turned into a drag model, a mobility
 * function and a pair of indices, and the decision is written as a short text that a table can
 * compare. Two ways of counting meet here: row indices include section headers, item indices do
 * not. The wiring tests share a fixture whose destinations read a signal and whose handlers record
 * their calls, so a refused or needless move shows up as a missing entry.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/pieces/nav_drag.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <map>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// A sidebar described by its items: a key, optionally the id of the section
// it opens ("" for a header without id), and its mobility.
struct Spec {
    // Left implicit on purpose of the tables below: a nested `{"B"}` becomes an item that
    // continues the section before it, and `{"A", "s1"}` one that opens section s1.
    Spec(std::string item_key, std::optional<std::string> opened = std::nullopt)  // NOLINT: table rows
        : key(std::move(item_key)), opens(std::move(opened)) {}

    std::string key;
    // Has three states: absent for an item that opens no section, empty for a section without id,
    // and otherwise the section's id.
    std::optional<std::string> opens;
    NavMobility mobility = NavMobility::Movable;
};

// Builds three parallel lists with one entry per item, so index i means the same item in each of
// them.
NavDragModel<std::string> model_of(const std::vector<Spec>& specs) {
    NavDragModel<std::string> model;
    for (const auto& spec : specs) {
        model.keys.push_back(spec.key);
        model.starts_section.push_back(spec.opens.has_value());
        // An empty id becomes nullopt, the same value an item gets that opens no section. The two
        // can then be told apart by `starts_section` alone.
        model.section_ids.push_back(spec.opens && !spec.opens->empty() ? spec.opens : std::nullopt);
    }
    return model;
}

// Looks mobility up by key, so keys in a table should be unique: `emplace` keeps the first of two
// equal keys. A key that is not in the table makes `at` throw. The map is copied into the
// function, which can therefore outlive `specs`.
NavMobilityFn<std::string> mobility_of(const std::vector<Spec>& specs) {
    std::map<std::string, NavMobility> by_key;
    for (const auto& spec : specs) by_key.emplace(spec.key, spec.mobility);
    return [by_key](const std::string& key) { return by_key.at(key); };
}

// "moved>target" per handler call, or the refusal message, and the answer.
std::string reorder(const std::vector<Spec>& specs, std::uint64_t from, std::uint64_t to) {
    const auto model = model_of(specs);
    std::vector<std::optional<std::string>> titles;
    // The reorder rule learns of headers through titles: an item with a title has a header row
    // above it. The text of the title does not matter here.
    for (const auto& spec : specs) titles.push_back(spec.opens ? std::optional<std::string>("S") : std::nullopt);
    std::string calls;
    const auto decision = nav_sidebar::plan_reorder<std::string>(
        model.keys, titles, mobility_of(specs),
        [&](std::string moved, std::string target) { calls += moved + ">" + target + " "; }, from, to);
    if (!decision) return std::string(decision.error());
    return calls + "to " + std::to_string(*decision);
}

// "key@section^before" for a plan ("-" for none, "<absent>" for an absent
// optional key), "unchanged", or the refusal message.
template <NavKey K>
std::string describe(const RegroupDecision<K>& decision) {
    // A decision has two layers: the outer one holds either a refusal or an answer, and the answer
    // may be empty when nothing would change. They have to be unwrapped in this order.
    if (!decision) return std::string(decision.error());
    if (!*decision) return "unchanged";
    // Picks the branch at compile time, since a plain string key cannot be tested for absence and
    // an optional one has to be.
    const auto text = [](const K& key) -> std::string {
        if constexpr (std::same_as<K, std::string>) {
            return key;
        } else {
            return key ? *key : "<absent>";
        }
    };
    const auto& plan = **decision;
    // For an optional key `before` is an optional inside an optional. A missing outer value means
    // the end of the section and prints "-"; a present one holding an absent key prints
    // "<absent>".
    return text(plan.key) + "@" + plan.section.value_or("-") + "^" + (plan.before ? text(*plan.before) : "-");
}

std::string regroup(const std::vector<Spec>& specs, std::uint64_t from, std::uint64_t to) {
    return describe(nav_sidebar::plan_regroup(model_of(specs), mobility_of(specs), from, to));
}

// Rows: 0 header s1, 1 A, 2 B, 3 header s2, 4 C, 5 D.
const std::vector<Spec> two_sections{{"A", "s1"}, {"B"}, {"C", "s2"}, {"D"}};

// Works on its own copy, so the shared `two_sections` stays as it is, and calls can be nested to
// change several items.
std::vector<Spec> with(std::vector<Spec> specs, const std::string& key, NavMobility mobility) {
    for (auto& spec : specs) {
        if (spec.key == key) spec.mobility = mobility;
    }
    return specs;
}

// One line of a rule table. `from` and `to` are row indices in which headers count, so C, the
// third item of `two_sections`, is row 4.
struct DragCase {
    const char* name;
    std::vector<Spec> specs;
    std::uint64_t from;
    std::uint64_t to;
    std::string expected;
};

// A move names the row it starts from and the row it is dropped on, and the handler gets the keys
// of both. Two refusals are kept apart: one for a moved row that is a header, fixed or out of
// range or a target out of range, the other for something between or at the target. Going from row
// 2 to 4 crosses the header in row 3 and gets the second. `two_sections` has six rows, so index 6
// is just past the end.
TEST(NavDragRules, Reorder) {
    const auto fixed = NavMobility::Fixed;
    const std::vector<DragCase> cases{
        {"within a section calls the handler", two_sections, 4, 5, "C>D to 5"},
        {"upwards too", two_sections, 2, 1, "B>A to 1"},
        {"onto itself: allowed, no call", two_sections, 5, 5, "to 5"},
        {"a sorted item reorders like a movable one", with(two_sections, "C", NavMobility::Sorted), 4, 5, "C>D to 5"},
        {"across a header", two_sections, 2, 4, "reorder denied: a fixed row or a section header is in the way"},
        {"onto a header", two_sections, 4, 3, "reorder denied: a fixed row or a section header is in the way"},
        {"onto a fixed item", with(two_sections, "D", fixed), 4, 5,
         "reorder denied: a fixed row or a section header is in the way"},
        {"past a fixed item", with({{"A"}, {"B"}, {"C"}}, "B", fixed), 0, 2,
         "reorder denied: a fixed row or a section header is in the way"},
        {"a fixed item", with(two_sections, "C", fixed), 4, 5,
         "reorder denied: the row is fixed or the target is out of range"},
        {"a header row", two_sections, 0, 1, "reorder denied: the row is fixed or the target is out of range"},
        {"from past the end", two_sections, 6, 5, "reorder denied: the row is fixed or the target is out of range"},
        {"to past the end", two_sections, 5, 6, "reorder denied: the row is fixed or the target is out of range"},
        {"no items", {}, 0, 0, "reorder denied: the row is fixed or the target is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reorder(c.specs, c.from, c.to), c.expected);
    }
}

// The target row is counted as if the moved row had already been taken out. Moving A from 1 to 2
// leaves header, B, header, C, D; position 2 is then in front of the second header, which means
// the end of s1. Moving B from 2 to 4 lands in front of D in the same way. Fixed rows in the
// target section and the sorted order are checked before the "unchanged" answer, so even a drop on
// the row's own place can be refused.
TEST(NavDragRules, Regroup) {
    const auto fixed = NavMobility::Fixed;
    const auto sorted = NavMobility::Sorted;
    // Items ahead of the first header form a section of their own without id, which makes row 0 a
    // valid target here, while in `two_sections` it lies above the first header.
    const std::vector<Spec> leading{{"L1"}, {"L2"}, {"A", "s1"}, {"B"}};  // rows: L1, L2, header, A, B
    const std::vector<DragCase> cases{
        {"into another section before its first item", two_sections, 5, 1, "D@s1^A"},
        {"to the end of its own section", two_sections, 1, 2, "A@s1^-"},
        {"above a header: the end of the section above", two_sections, 4, 3, "C@s1^-"},
        {"into the next section before an item", two_sections, 2, 4, "B@s2^D"},
        {"to the end of the last section", two_sections, 1, 5, "A@s2^-"},
        {"back on its own place", two_sections, 2, 2, "unchanged"},
        {"before its own successor", two_sections, 4, 4, "unchanged"},
        {"last item dropped at the end of its section", two_sections, 5, 5, "unchanged"},
        {"a header row", two_sections, 3, 5, "regroup denied: the row is a section header or out of range"},
        {"a row index equal to the row count", two_sections, 6, 1,
         "regroup denied: the row is a section header or out of range"},
        {"no items", {}, 0, 0, "regroup denied: the row is a section header or out of range"},
        {"a target past the end", two_sections, 1, 6, "regroup denied: the target is out of range"},
        {"above the first header", two_sections, 4, 0, "regroup denied: no section above the first header"},
        {"row 0 with leading items: the leading section", leading, 4, 0, "B@-^L1"},
        {"a fixed item", with(two_sections, "D", fixed), 5, 1, "regroup denied: the row is fixed or out of range"},
        {"the outer refusals come before the fixed check", with(two_sections, "D", fixed), 5, 0,
         "regroup denied: no section above the first header"},
        {"a section holding a fixed item", with(two_sections, "A", fixed), 5, 1,
         "regroup denied: a fixed row holds that section"},
        {"its own section holding a fixed item", with(two_sections, "A", fixed), 2, 2,
         "regroup denied: a fixed row holds that section"},
        {"a sorted item inside its own section", with(two_sections, "A", sorted), 1, 2,
         "regroup denied: the row keeps its section's sorted order"},
        {"a sorted item even on its own place", with(two_sections, "A", sorted), 1, 1,
         "regroup denied: the row keeps its section's sorted order"},
        {"a sorted item into another section", with(two_sections, "A", sorted), 1, 5, "A@s2^-"},
        {"a fixed target section wins over the sorted order", with(with(two_sections, "A", sorted), "B", fixed), 1, 2,
         "regroup denied: a fixed row holds that section"},
        {"a header without id", {{"A", ""}, {"B"}, {"C", "s2"}}, 4, 1, "C@-^A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(regroup(c.specs, c.from, c.to), c.expected);
    }
}

// The same rule asked with item indices, where headers do not count: A is 0, B 1, C 2 and D 3. A
// section is named by the index of its first item, so s2 is 2.
TEST(NavDragRules, RegroupByItemIndices) {
    struct Case {
        const char* name;
        std::size_t item;
        std::size_t section_start;
        // The item to land in front of, or nothing for the end of the section. It has to lie in
        // the section given by `section_start` and must not be the moved item itself.
        std::optional<std::size_t> before;
        std::string expected;
    };
    // Moving item 0 to section start 2 without `before` puts A at the end of s2. Index 3 is
    // refused as a start because D merely continues s2, and 4 because there are just four items.
    const std::vector<Case> cases{
        {"before an item of another section", 3, 0, 0, "D@s1^A"},
        {"at the end of another section", 0, 2, std::nullopt, "A@s2^-"},
        {"item 0 is always a section start", 2, 0, 1, "C@s1^B"},
        {"an index that starts no section", 0, 3, std::nullopt, "regroup denied: no section starts at that row"},
        {"a start past the end", 0, 4, std::nullopt, "regroup denied: no section starts at that row"},
        {"an item past the end", 4, 0, std::nullopt, "regroup denied: the row is fixed or out of range"},
        {"before itself", 1, 0, 1, "regroup denied: the row it lands before is not in that section"},
        {"before an item of its own section", 0, 2, 1, "regroup denied: the row it lands before is not in that section"},
        {"before an item past the section", 0, 2, 4, "regroup denied: the row it lands before is not in that section"},
    };
    const auto model = model_of(two_sections);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(nav_sidebar::check_regroup(model, mobility_of(two_sections), c.item, c.section_start, c.before)),
                  c.expected);
    }
}

// An item whose key is absent is still an item that another can land in front of. If the two
// optionals were merged, such a plan would look like a move to the end of the section.
TEST(NavDragRules, AnAbsentOptionalKeyToLandBeforeDiffersFromNone) {
    using Key = std::optional<std::string>;
    // The lists are the keys, the flags for items that start a section and the section ids, in
    // this order and of equal length.
    NavDragModel<Key> model{{Key("a"), std::nullopt, Key("b")}, {true, false, true}, {"s1", std::nullopt, "s2"}};
    const NavMobilityFn<Key> movable = [](const Key&) { return NavMobility::Movable; };
    // Rows: 0 header s1, 1 a, 2 absent, 3 header s2, 4 b.
    const auto plan = nav_sidebar::plan_regroup(model, movable, 4, 2);
    // Tests both layers of the decision and stops on failure, because the next line dereferences
    // both.
    ASSERT_TRUE(plan && *plan);
    // The expected value is a present outer optional around an absent key. A drop at row 3 in the
    // next check is in front of the second header and gives a truly missing `before`.
    EXPECT_EQ((*plan)->before, std::optional<Key>(Key())) << describe(plan);
    EXPECT_EQ(describe(nav_sidebar::plan_regroup(model, movable, 4, 3)), "b@s1^-");
}

// A drag model can be made from the collected items or from the rows built out of them, and both
// must agree, since the guards start from the destinations and the actions from rows. Building
// from rows has to leave the headers out of the keys and keep them as start flags. Section "S" has
// a title but no id, so its entry is nullopt; "g" is the one id that remains.
TEST(NavDragRules, ModelsFromSnapshotsAndRowsAgree) {
    // A plain test has no fixture to provide an owner, so one is created here and disposed of at
    // the end, after the sidebar and its table have gone out of scope.
    auto owner = create_owner();
    with_owner(owner, [&] {
        auto sidebar = NavSidebar<std::string>()
                           .item(NavItem<std::string>("lead", "Lead"))
                           .section("S", {NavItem<std::string>("a", "A"), NavItem<std::string>("b", "B")})
                           .item(NavItem<std::string>("c", "C").section("g", "G"));
        auto table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
        const auto from_snapshot = nav_sidebar::drag_model(nav_sidebar::collect_items(*table));
        const auto from_rows = nav_sidebar::drag_model_from_rows(nav_sidebar::build_rows(nav_sidebar::collect_items(*table)));
        for (const auto* model : {&from_snapshot, &from_rows}) {
            EXPECT_THAT(model->keys, ElementsAre("lead", "a", "b", "c"));
            EXPECT_THAT(model->starts_section, ElementsAre(false, true, false, true));
            EXPECT_THAT(model->section_ids, ElementsAre(std::nullopt, std::nullopt, std::nullopt, "g"));
        }
    });
    dispose_owner(owner);
}

// Gives the wiring tests a sidebar with the rows header S1, A, B, header S2, C, D. Both sections
// have titles but no ids, which is why recorded plans show "-" for the section.
class NavDragWiringTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Has to be filled before the items are collected below, because the dynamic section's
        // function dereferences it.
        produced.emplace(create_signal(owner, std::vector<std::string>{"C", "D"}));
        with_owner(owner, [&] {
            auto sidebar = NavSidebar<std::string>()
                               .section("S1", {NavItem<std::string>("A", "A"), NavItem<std::string>("B", "B")})
                               .dynamic_section("S2", [this] {
                                   std::vector<NavItem<std::string>> items;
                                   // Reads the signal with tracking, so collecting the items
                                   // inside an effect would subscribe that effect unless the
                                   // caller prevents it.
                                   for (const auto& key : produced->get()) items.push_back(NavItem<std::string>(key, key));
                                   return items;
                               });
            table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
            // The rows are built once from the items as they are now. Nothing in the fixture
            // updates them when `produced` changes, so tests of actions work on these six rows.
            rows.emplace(create_signal(owner, nav_sidebar::build_rows(nav_sidebar::collect_items(*table))));
        });
    }

    // Looks at `fixed_key` on each call and not when it is made, so a test can fix a row after its
    // guards exist.
    std::shared_ptr<const NavMobilityFn<std::string>> mobility = std::make_shared<const NavMobilityFn<std::string>>(
        [this](const std::string& key) { return key == fixed_key ? NavMobility::Fixed : NavMobility::Movable; });
    // Each call makes a new handler, but all of them append to the same `plans`. The plan is put
    // into an optional because `describe` expects a whole decision.
    NavRegroupDrag<std::string> regroup_drag() {
        return {mobility, std::make_shared<const NavRegroupHandler<std::string>>(
                              [this](RegroupPlan<std::string> plan) { plans.push_back(describe<std::string>(std::optional(plan))); })};
    }

    std::optional<Signal<std::vector<std::string>>> produced;
    std::shared_ptr<NavDestinations<std::string>> table;
    std::optional<Signal<std::vector<NavRow<std::string>>>> rows;
    std::string fixed_key;
    std::vector<std::string> plans;
};

// A guard answers a request with the target row or the refusal text and calls the handler when
// something moves. Rows 4 to 5 report C>D; rows 5 to 1 put D in front of A.
TEST_F(NavDragWiringTest, GuardsDecideOnAFreshSnapshotWithoutSubscribing) {
    std::vector<std::string> moves;
    const auto reorder = nav_sidebar::reorder_guard<std::string>(
        table, {mobility, std::make_shared<const NavReorderHandler<std::string>>(
                              [&](std::string moved, std::string target) { moves.push_back(moved + ">" + target); })});
    const auto regroup = nav_sidebar::regroup_guard<std::string>(table, regroup_drag());

    int runs = 0;
    with_owner(owner, [&] {
        // The guards are called inside an effect to find out whether they subscribe it to the
        // signals they read. If they did, the change of `produced` below would raise `runs` to 2
        // and record the moves again.
        create_effect([&] {
            ++runs;
            EXPECT_EQ(reorder(4, 5), std::uint64_t{5});
            EXPECT_EQ(regroup(5, 1), std::uint64_t{1});
        });
    });
    EXPECT_THAT(moves, ElementsAre("C>D"));
    EXPECT_THAT(plans, ElementsAre("D@-^A"));
    produced->set({"C", "D", "E"});
    drain_effects();
    EXPECT_EQ(runs, 1) << "the guards read the sources untracked";

    // B dropped on its own place is allowed, so the guard answers with the row, but the handler is
    // not called and `plans` keeps its single entry.
    EXPECT_EQ(regroup(2, 2), std::uint64_t{2}) << "no change answers the target";
    EXPECT_EQ(plans.size(), 1U);
    EXPECT_EQ(reorder(2, 4), std::unexpected(std::string("reorder denied: a fixed row or a section header is in the way")));
    // The existing guard sees the new fixed row at its next call. D can no longer go to the first
    // section, because A is held there.
    fixed_key = "A";
    EXPECT_EQ(regroup(5, 1), std::unexpected(std::string("regroup denied: a fixed row holds that section")));
    EXPECT_EQ(plans.size(), 1U);
    EXPECT_EQ(moves.size(), 1U);
}

TEST_F(NavDragWiringTest, ActionsAndTheRegroupTestReadTheCurrentRows) {
    std::vector<std::string> moves;
    // The reorder action turns two row indices into keys and calls the handler, without asking
    // about mobility or headers. That is why the move from row 4 to row 1 is reported as C>A
    // although it crosses a header, which the guard would refuse.
    const auto reorder = nav_sidebar::reorder_action<std::string>(
        *rows, std::make_shared<const NavReorderHandler<std::string>>(
                  [&](std::string moved, std::string target) { moves.push_back(moved + ">" + target); }));
    reorder(1, 2);
    reorder(1, 3);  // a header row: nothing
    reorder(1, 9);  // past the end: nothing
    reorder(4, 1);  // no rule applies here
    EXPECT_THAT(moves, ElementsAre("A>B", "C>A"));

    // Unlike the reorder action, this one does apply the regroup rule: B on its own place and C
    // above the first header both leave `plans` untouched.
    const auto regroup = nav_sidebar::regroup_action<std::string>(*rows, regroup_drag());
    // Answers true for a refusal alone, with the same rule as the action, so the caller can ask
    // about a drop before making it.
    const auto refused = nav_sidebar::regroup_refused<std::string>(*rows, mobility);
    regroup(5, 1);
    regroup(2, 2);
    regroup(4, 0);
    EXPECT_THAT(plans, ElementsAre("D@-^A"));
    EXPECT_FALSE(refused(5, 1));
    EXPECT_FALSE(refused(2, 2)) << "no change counts as allowed";
    EXPECT_TRUE(refused(4, 0));
    EXPECT_EQ(plans.size(), 1U) << "the test calls no handler";
}

// These requests carry item indices, not rows: the item, the first item of the target section and
// the item to land in front of. The handler merely records plans and the table never changes, so
// each request starts from A, B, C, D. The first puts item 3, D, in front of A, and the last puts
// A at the end of the section starting at item 2. The two between them, a refusal and a move
// without effect, are dropped silently.
TEST_F(NavDragWiringTest, ToolkitRegroupRequestsApplyTheInnerRule) {
    const auto drag = regroup_drag();
    nav_sidebar::apply_regroup_request(*table, drag, 3, 0, 0);
    nav_sidebar::apply_regroup_request(*table, drag, 0, 1, std::nullopt);  // not a section start
    nav_sidebar::apply_regroup_request(*table, drag, 0, 0, 1);              // before its successor: no change
    nav_sidebar::apply_regroup_request(*table, drag, 0, 2, std::nullopt);
    EXPECT_THAT(plans, ElementsAre("D@-^A", "A@-^-"));
}

} // namespace
} // namespace kuv::testing
