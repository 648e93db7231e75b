/*
 * Runs TreePiece against a simulated native side, in its two forms: a native outline, or an
 * indented list with disclosure markers where the outline support is not native. A test picks the
 * support level, fills the folders signal and mounts the piece. It then injects events as the user
 * would, or writes signals as the host would, and calls drain so that pending effects and posted
 * callbacks run before it looks. Results are read from what the simulated outline or list recorded
 * and from the callbacks' own logs.
 */
#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/list/outline_driver.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/tree_piece.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>
#include <glib.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

struct Folder {
    std::string key;
    std::optional<std::string> parent;
    std::string title;
};

// The title is derived from the key, so the row for "work" reads "title work" in the expected
// texts below.
Folder folder(const char* key, std::optional<std::string> parent = std::nullopt) {
    return {key, std::move(parent), std::string("title ") + key};
}

std::uint64_t key_id(const char* key) { return row_id(key); }

class TreePieceTest : public MainLoopTest {
protected:
    // The signal is created under the fixture's owner, after the base class has done its own
    // set-up.
    void SetUp() override {
        MainLoopTest::SetUp();
        folders = create_signal(owner, std::vector<Folder>{});
    }
    // Call this before mounting, since the level decides which node the piece builds: Native gives
    // "kuv.tree", while Partial and Unsupported give "kuv.list". Both capabilities are set alike
    // so that trees with sections take the same path.
    void outline_support(SupportLevel level) {
        record->capabilities[static_cast<std::size_t>(Cap::Tree)] = level;
        record->capabilities[static_cast<std::size_t>(Cap::TreeSections)] = level;
    }
    // The source reads the signal with get, so a later change to folders reaches a mounted tree.
    // The lambda holds its own copy of the signal handle. The label is projected from the row's
    // item signal, not from a title captured once.
    TreePiece<Folder> make_tree() {
        return TreePiece<Folder>(TreeSource<Folder>([folders = folders] { return folders.get(); },
                                                    [](const Folder& f) { return f.key; },
                                                    [](const Folder& f) { return f.parent; }),
                                 [](RowSignals<Folder, std::string> row) {
                                     return erase(label(project(row.item, [](const Folder& f) { return f.title; })));
                                 });
    }
    // The tree is taken by value and moved into the mount, so each call needs a tree of its own.
    // Mounting under the fixture's owner ties what the piece registers to it; the menu tests
    // dispose that owner to see the clean-up.
    NodeId mount(TreePiece<Folder> tree) {
        return with_owner(owner, [&] { return mount_piece(std::move(tree), root); });
    }
    HeadlessTree::OutlineSim& outline(NodeId node) { return *headless->outline_sim(node); }

    Signal<std::vector<Folder>> folders{std::vector<Folder>{}};
};

TEST_F(TreePieceTest, TheNativeOutlineExpandsRowsTheUserToggles) {
    outline_support(SupportLevel::Native);
    // "plans" sits under "work", and nothing is expanded at first, so just the two top-level rows
    // are visible.
    folders.set({folder("work"), folder("plans", "work"), folder("home")});
    std::vector<std::pair<std::string, bool>> toggles;
    const NodeId node = mount(make_tree().on_toggle([&](const std::string& key, bool on) { toggles.emplace_back(key, on); }));
    ASSERT_EQ(headless->node(node)->kind, "kuv.tree");
    EXPECT_EQ(headless->visible_outline_rows(node), (std::vector<RowId>{key_id("work"), key_id("home")}));

    HeadlessTree::inject(node, ev::TreeRowExpanded{key_id("work"), true});
    HeadlessTree::inject(node, ev::TreeRowExpanded{key_id("work"), true});  // already so: nothing
    EXPECT_EQ(headless->visible_outline_rows(node), (std::vector<RowId>{key_id("work"), key_id("plans"), key_id("home")}));
    EXPECT_THAT(toggles, ElementsAre(Pair("work", true)));
    EXPECT_TRUE(outline(node).config.is_expanded(key_id("work")));
    // Whether a row can expand follows from its children here: "work" has one, "plans" has none.
    EXPECT_TRUE(outline(node).config.can_expand(key_id("work")));
    EXPECT_FALSE(outline(node).config.can_expand(key_id("plans")));
}

// A fixed row height is each outline row's height, whatever its content
// measures; without one a row is as tall as its content.
TEST_F(TreePieceTest, AFixedRowHeightIsEveryOutlineRowsHeight) {
    outline_support(SupportLevel::Native);
    folders.set({folder("work"), folder("home")});
    // Each call mounts a fresh tree. The row is measured at a width of 300 before its height is
    // asked for, so that the variant without a fixed height has a content height to report.
    auto row_height = [&](TreePiece<Folder> tree) {
        const NodeId node = mount(std::move(tree));
        headless->show_all_outline_rows(node);
        with_tree([&](ListTree& t) { t.outline_measure_row_at_width(node, key_id("work"), 300); });
        return with_tree([&](ListTree& t) { return t.outline_row_height(node, key_id("work")); });
    };
    const double content = row_height(make_tree());
    ASSERT_NE(content, 70) << "the content must measure apart from the fixed height";
    EXPECT_EQ(row_height(make_tree().row_height(70)), 70);
}

TEST_F(TreePieceTest, ChangedItemsReloadAndReExpandParentsFirst) {
    outline_support(SupportLevel::Native);
    folders.set({folder("leaf", "mid"), folder("mid", "top"), folder("top")});
    // Neither the item order (leaf, mid, top) nor the set's sorted order (gone, mid, top) puts
    // "top" before "mid", so the expected order can come only from the depths, 0 and 1. "gone" is
    // no item and produces no call.
    auto expanded = create_signal(owner, std::set<std::string>{"mid", "top", "gone"});
    const NodeId node = mount(make_tree().expanded(expanded));
    EXPECT_THAT(outline(node).expansions, ElementsAre(Pair(key_id("top"), true), Pair(key_id("mid"), true)));

    outline(node).expansions.clear();
    const auto reloads = outline(node).reloads;
    // Keys and parents stay the same and just a title changes, yet the outline reloads once and
    // both expansions are sent again.
    folders.update([](std::vector<Folder>& list) { list[0].title = "renamed"; });
    drain();
    EXPECT_EQ(outline(node).reloads, reloads + 1);
    EXPECT_THAT(outline(node).expansions, ElementsAre(Pair(key_id("top"), true), Pair(key_id("mid"), true)));

    // The host collapses a row through its set.
    outline(node).expansions.clear();
    // Only the difference is sent: "mid" left the set and is collapsed, while "top" stayed in it
    // and gets no second call.
    expanded.set({"top"});
    drain();
    EXPECT_THAT(outline(node).expansions, ElementsAre(Pair(key_id("mid"), false)));
}

TEST_F(TreePieceTest, SelectionGoesBothWaysAndARevealOpensTheWayDown) {
    outline_support(SupportLevel::Native);
    // The tree is lists > (inbox > deep, today). With sections turned on, the top-level "lists" is
    // a section row.
    folders.set({folder("lists"), folder("inbox", "lists"), folder("deep", "inbox"), folder("today", "lists")});
    auto selected = create_signal(owner, std::vector<std::string>{"today"});
    auto reveal = create_signal(owner, std::optional<std::string>());
    std::vector<std::vector<std::string>> reported;
    const NodeId node = mount(make_tree()
                                  .sections()
                                  .selected([selected] { return selected.get(); })
                                  .on_select([&](const std::vector<std::string>& keys) { reported.push_back(keys); })
                                  .reveal(reveal));
    EXPECT_TRUE(headless->node(node)->props.get<TreeProps>()->selectable);
    // The host's selection is sent during the mount, before any drain.
    EXPECT_EQ(*outline(node).sent_rows.get<std::vector<std::uint64_t>>(), (std::vector<std::uint64_t>{key_id("today")}));

    // The host may select two rows although the tree is not set to multiple selection; both ids
    // are passed on.
    selected.set({"inbox", "today"});
    drain();
    EXPECT_EQ(*outline(node).sent_rows.get<std::vector<std::uint64_t>>(),
              (std::vector<std::uint64_t>{key_id("inbox"), key_id("today")}));

    // The user's selection reaches the host without section rows.
    HeadlessTree::inject(node, ev::SelectionChanged{{key_id("lists"), key_id("inbox"), key_id("nothing")}});
    // Two of the three ids are dropped: "lists" is a section row and "nothing" names no item. The
    // rest is still reported, unlike in the fallback list, which refuses such a selection as a
    // whole.
    EXPECT_THAT(reported, ElementsAre(ElementsAre("inbox")));

    reveal.set("deep");
    drain();
    // The way to "deep" is opened from the outside in, "lists" and then "inbox", because a row has
    // to be visible before it can be opened. "deep" itself is revealed but not expanded.
    EXPECT_THAT(outline(node).expansions, ElementsAre(Pair(key_id("lists"), true), Pair(key_id("inbox"), true)));
    EXPECT_THAT(outline(node).revealed, ElementsAre(key_id("deep")));
    EXPECT_TRUE(outline(node).config.is_expanded(key_id("inbox")));
    EXPECT_FALSE(outline(node).config.multiple_selection) << "one row at a time unless asked";
}

// The selection effect comes first in a drain: the rows effect, running
// after it, reloads the outline and sends the selection for the new rows.
TEST_F(TreePieceTest, ASelectionChangedWithTheItemsIsSentBeforeTheReload) {
    outline_support(SupportLevel::Native);
    folders.set({folder("inbox"), folder("today")});
    auto selected = create_signal(owner, std::vector<std::string>{"inbox"});
    const NodeId node = mount(make_tree().selected([selected] { return selected.get(); }));
    // Drops the calls made by the mount, so that the order checked below belongs to the batch
    // alone.
    record->operations.clear();
    // Batching lets both signals change before an effect runs. "later" exists only in the new
    // items, so its selection cannot settle until the rows are rebuilt too.
    batch([&] {
        folders.set({folder("inbox"), folder("today"), folder("later")});
        selected.set({"later"});
    });
    drain();
    std::vector<std::string> outline_calls;
    // Other operations are skipped, as only the order of reloads and selection sends matters here.
    for (const std::string& operation : record->operations) {
        if (operation.starts_with("outline_reload") || operation.starts_with("outline_send_rows"))
            outline_calls.push_back(operation);
    }
    EXPECT_THAT(outline_calls, ElementsAre("outline_send_rows", "outline_reload", "outline_send_rows"));
    EXPECT_EQ(*outline(node).sent_rows.get<std::vector<std::uint64_t>>(), (std::vector<std::uint64_t>{key_id("later")}));
}

TEST_F(TreePieceTest, ASelectionOfSeveralRowsReachesTheHostWhole) {
    outline_support(SupportLevel::Native);
    // Without sections a top-level row such as "work" is reported like the others. The keys arrive
    // in the order of the event (home, mail, work), not in item order, and "mail" counts although
    // its parent is collapsed.
    folders.set({folder("work"), folder("home"), folder("mail", "work")});
    std::vector<std::vector<std::string>> reported;
    const NodeId node = mount(make_tree().multiple_selection().on_select(
        [&](const std::vector<std::string>& keys) { reported.push_back(keys); }));
    EXPECT_TRUE(outline(node).config.multiple_selection);
    HeadlessTree::inject(node, ev::SelectionChanged{{key_id("home"), key_id("mail"), key_id("work")}});
    EXPECT_THAT(reported, ElementsAre(ElementsAre("home", "mail", "work")));
}

TEST_F(TreePieceTest, AParentCycleDoesNotHang) {
    outline_support(SupportLevel::Native);
    // The parent chain of "under" runs a, b, a and so on without end. No row of the two cycles is
    // reachable from the top, so the outline shows "top" alone.
    folders.set({folder("top"), folder("self", "self"), folder("a", "b"), folder("b", "a"), folder("under", "a")});
    auto reveal = create_signal(owner, std::optional<std::string>());
    // The move handler does nothing; the tree just has to be movable for the scripted move at the
    // end.
    const NodeId node = mount(make_tree().reveal(reveal).movable([](auto&&...) {}));
    EXPECT_EQ(headless->visible_outline_rows(node), (std::vector<RowId>{key_id("top")}));

    // Revealing climbs the parents to open them, so this is the climb that has to stop. The reveal
    // itself still goes out.
    reveal.set("under");
    drain();
    EXPECT_THAT(outline(node).revealed, ElementsAre(key_id("under")));
    // The guard climbs from the new parent as well: the parent of "under" is "a", the row being
    // moved.
    EXPECT_FALSE(outline_move_row(node, key_id("a"), key_id("under"), 0, 0).has_value()) << "under its own descendant";
}

// One attempted move and its expected verdict. The same move is listed twice, once as the user's
// and once as a script's, to hold both paths to the same rules.
struct MoveCase {
    // Also becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores, as GoogleTest requires.
    const char* what;
    bool scripted;
    const char* moved;
    // Empty means a move to the top level.
    std::optional<const char*> parent;
    bool allowed;
};

class TreeMoveTest : public TreePieceTest, public ::testing::WithParamInterface<MoveCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.what; }

TEST_P(TreeMoveTest, MovesAreGuardedAlikeForUserAndScript) {
    const MoveCase& c = GetParam();
    outline_support(SupportLevel::Native);
    folders.set({folder("work"), folder("plans", "work"), folder("deep", "plans"), folder("home"), folder("leaf", "home"),
                 folder("locked")});
    // Each accepted move is logged as "moved>parent", with nothing after the sign for the top
    // level: "plans>home" or "plans>".
    std::vector<std::string> moves;
    // "leaf" is declared not expandable, which rules it out as a new parent. The second function
    // given to movable is the host's guard, and it returns true to refuse, so it stops "locked"
    // and lets the others through.
    const NodeId node = mount(make_tree()
                                  .is_expandable([](const std::string& key) { return key != "leaf"; })
                                  .movable(
                                      [&](const std::string& moved, const std::optional<std::string>& parent,
                                          std::uint64_t, std::uint64_t) { moves.push_back(moved + ">" + parent.value_or("")); },
                                      [](const std::string& moved, const std::optional<std::string>&, std::uint64_t,
                                         std::uint64_t) { return moved == "locked"; }));
    const std::optional<RowId> parent = c.parent ? std::optional(key_id(*c.parent)) : std::nullopt;
    if (c.scripted) {
        // A scripted move answers at once: the result holds a value if the move was accepted and
        // is empty if it was refused.
        EXPECT_EQ(outline_move_row(node, key_id(c.moved), parent, 0, 0).has_value(), c.allowed);
    } else {
        auto& config = outline(node).config;
        // The outline's guard also returns true to refuse, hence the negation.
        EXPECT_EQ(!config.move_guard(key_id(c.moved), parent, 0, 0), c.allowed);
        config.move_handler(key_id(c.moved), parent, 0, 0);  // a refused move posts nothing
    }
    // The host's callback is posted rather than called directly, so the log is complete only after
    // the drain.
    drain();
    if (c.allowed) {
        EXPECT_THAT(moves, ElementsAre(std::string(c.moved) + ">" + c.parent.value_or("")));
    } else {
        EXPECT_THAT(moves, IsEmpty());
    }
}

// The refusals cover three separate rules: a row may not go under itself or a descendant (deep's
// parents are plans and then work), nor under a row that cannot expand, nor where the host's guard
// objects.
INSTANTIATE_TEST_SUITE_P(Moves, TreeMoveTest,
                         ::testing::ValuesIn(std::vector<MoveCase>{
                             {"user_to_another_parent", false, "plans", "home", true},
                             {"script_to_another_parent", true, "plans", "home", true},
                             {"user_to_the_top", false, "plans", std::nullopt, true},
                             {"script_to_the_top", true, "plans", std::nullopt, true},
                             {"user_under_itself", false, "plans", "plans", false},
                             {"script_under_itself", true, "plans", "plans", false},
                             {"user_under_a_descendant", false, "work", "deep", false},
                             {"script_under_a_descendant", true, "work", "deep", false},
                             {"user_under_a_leaf", false, "plans", "leaf", false},
                             {"script_under_a_leaf", true, "plans", "leaf", false},
                             {"user_refused_by_the_guard", false, "locked", std::nullopt, false},
                             {"script_refused_by_the_guard", true, "locked", std::nullopt, false},
                         }),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.what); });

class TreeFallbackTest : public TreePieceTest {
protected:
    // Cells exist only once they are built, and the helpers below look them up with at, which
    // throws for a missing one. Each shown position therefore gets a cell with a new widget.
    void show_all(NodeId list) {
        auto& native = *headless->list_sim(list);
        for (std::uint64_t position = 0; position < native.shown.size(); ++position)
            native.config.build_cell(position, widget());
    }
    std::string label_text(NodeId label_node) { return headless->node_text(label_node).value(); }
    // Each shown row as "<indentation> <marker> <title>".
    std::vector<std::string> rows(NodeId list) {
        // Building again on each call makes the result follow rows that appeared since the last
        // one.
        show_all(list);
        std::vector<std::string> shown;
        auto& native = *headless->list_sim(list);
        for (std::uint64_t position = 0; position < native.shown.size(); ++position) {
            // Cells are stored by entry key, not by position, so the position is translated first.
            const auto& cell = native.cells.at(native.config.entry_key(position));
            const NodeId row = headless->node(cell.node)->children.at(0);
            // The props hold the indentation the row was created with. A later change arrives as a
            // recorded modifier, and the loop runs through them all so that the last one for this
            // row wins.
            TreeRowLead lead = *headless->node(row)->props.get<TreeRowLead>();
            for (const auto& [node, update] : record->modifiers)
                if (node == row && update.get<TreeRowLead>()) lead = *update.get<TreeRowLead>();
            // The nesting read here is row > line > (marker frame > marker, region > content). A
            // change to how the piece builds its rows has to be matched here and in marker_of.
            const NodeId line = headless->node(row)->children.at(0);
            const NodeId marker_frame = headless->node(line)->children.at(0);
            const NodeId marker = headless->node(marker_frame)->children.at(0);
            const NodeId region = headless->node(line)->children.at(1);
            const NodeId content = headless->node(region)->children.at(0);
            // The indentation is depth times step, so depth 2 at a step of 14 gives "28". A row
            // without children has an empty marker, which leaves two spaces before its title.
            shown.push_back(std::to_string(static_cast<int>(lead.depth * lead.indent_step)) + " " + label_text(marker) +
                            " " + label_text(content));
        }
        return shown;
    }
    // Builds nothing itself: the cell must have been shown before, through rows or show_all.
    NodeId marker_of(NodeId list, std::uint64_t position) {
        auto& native = *headless->list_sim(list);
        const auto& cell = native.cells.at(native.config.entry_key(position));
        const NodeId line = headless->node(headless->node(cell.node)->children.at(0))->children.at(0);
        return headless->node(headless->node(line)->children.at(0))->children.at(0);
    }
};

TEST_F(TreeFallbackTest, WithoutANativeOutlineRowsAreIndentedWithDisclosureMarkers) {
    // Partial support is not enough for the native outline; the piece still mounts a list.
    outline_support(SupportLevel::Partial);
    folders.set({folder("work"), folder("plans", "work"), folder("deep", "plans"), folder("home")});
    std::vector<std::pair<std::string, bool>> toggles;
    const NodeId list = mount(make_tree().on_toggle([&](const std::string& key, bool on) { toggles.emplace_back(key, on); }));
    ASSERT_EQ(headless->node(list)->kind, "kuv.list");
    EXPECT_THAT(rows(list), ElementsAre("0 ▶ title work", "0  title home"));

    // A tap on the marker is the user's way to toggle a row. The drain lets the list take in the
    // new set of shown rows before they are read.
    HeadlessTree::inject(marker_of(list, 0), ev::Tap{});
    drain();
    EXPECT_THAT(rows(list), ElementsAre("0 ▼ title work", "14 ▶ title plans", "0  title home"));

    // The automation's "expand" reaches the same switch.
    HeadlessTree::inject(list, ev::TreeRowExpanded{key_id("plans"), true});
    drain();
    EXPECT_THAT(rows(list), ElementsAre("0 ▼ title work", "14 ▼ title plans", "28  title deep", "0  title home"));
    EXPECT_THAT(toggles, ElementsAre(Pair("work", true), Pair("plans", true)));

    // The same marker closes the row again, and the whole subtree goes with it: four rows become
    // two.
    HeadlessTree::inject(marker_of(list, 0), ev::Tap{});
    drain();
    EXPECT_THAT(rows(list), ElementsAre("0 ▶ title work", "0  title home"));
}

TEST_F(TreeFallbackTest, TheIndentStepIsThePiecesOwn) {
    outline_support(SupportLevel::Unsupported);
    folders.set({folder("work"), folder("plans", "work")});
    auto expanded = create_signal(owner, std::set<std::string>{"work"});
    // At depth 1 a step of 20 indents the child by 20, in place of the 14 seen without the
    // setting.
    const NodeId list = mount(make_tree().indent(20).expanded(expanded));
    EXPECT_THAT(rows(list), ElementsAre("0 ▼ title work", "20  title plans"));
}

TEST_F(TreeFallbackTest, ASelectionTouchingASectionIsPutBack) {
    outline_support(SupportLevel::Unsupported);
    folders.set({folder("lists"), folder("inbox", "lists"), folder("today", "lists")});
    auto expanded = create_signal(owner, std::set<std::string>{"lists"});
    std::vector<std::vector<std::string>> selections;
    const NodeId list = mount(make_tree().sections().expanded(expanded).on_select(
        [&](const std::vector<std::string>& keys) { selections.push_back(keys); }));
    drain();
    auto& native = *headless->list_sim(list);

    // The list reports positions: 0 is the section "lists", 1 is "inbox" and 2 is "today". The
    // host gets the keys in the order of the event, while the list holds its selection in
    // ascending order.
    HeadlessTree::inject(list, ev::SelectedMany{{2, 1}});
    drain();
    EXPECT_THAT(selections, ElementsAre(ElementsAre("today", "inbox")));
    EXPECT_THAT(native.selected, ElementsAre(1u, 2u));

    // Cleared so that the positions found afterwards must have been sent again by the piece.
    // Position 0 is the section, so the whole selection is refused, "inbox" included.
    native.selected.clear();
    HeadlessTree::inject(list, ev::SelectedMany{{0, 1}});
    drain();
    EXPECT_EQ(selections.size(), 1u) << "a section row is never reported";
    EXPECT_THAT(native.selected, ElementsAre(1u, 2u)) << "the earlier selection is shown again";
}

TEST_F(TreeFallbackTest, EachRowCarriesTheMenuOfTheRowItShows) {
    outline_support(SupportLevel::Unsupported);
    folders.set({folder("work"), folder("home")});
    std::vector<std::string> menus_gone;
    const NodeId list = mount(make_tree().context_menu([&](const std::string& key) {
        // Registered with the owner that is current while the menu is built, so it shows when that
        // menu is disposed. The key is copied because the clean-up runs long after this call has
        // returned.
        on_cleanup(current_owner(), [&menus_gone, key] { menus_gone.push_back(key); });
        MenuItem rename;
        rename.title = "Rename " + key;
        return MenuModel{rename};
    }));
    EXPECT_FALSE(outline(list).config.row_menu) << "the list's rows carry the menus";
    // The cells must be built first, as menu_at reaches each row through its marker.
    show_all(list);
    const auto menu_at = [&](std::uint64_t position) {
        const auto provider = headless->menu_provider_at(marker_of(list, position));
        EXPECT_TRUE(provider);
        return provider ? (*provider)(ev::Point{}) : MenuModel{};
    };
    // Asked for in reverse order, so a menu is seen to belong to its row and not to the order of
    // requests. Building the menu of "work" disposes that of "home".
    EXPECT_EQ(menu_at(1).at(0).item()->title, "Rename home");
    EXPECT_EQ(menu_at(0).at(0).item()->title, "Rename work");
    EXPECT_THAT(menus_gone, ElementsAre("home")) << "the next menu disposes the last";
    // Disposing the owner ends the last menu too. It is done inside the test because the clean-up
    // writes to the local menus_gone.
    dispose_owner(owner);
    EXPECT_THAT(menus_gone, ElementsAre("home", "work"));
    // Gives the fixture a live owner again in place of the disposed one.
    owner = create_owner();
}

TEST_F(TreeFallbackTest, ACycleIsLeftOutOfTheFallbackList) {
    outline_support(SupportLevel::Unsupported);
    // "a" and "b" are each other's parent, so no walk from the top level reaches them, and they
    // are left out rather than shown as extra top-level rows.
    folders.set({folder("top"), folder("a", "b"), folder("b", "a")});
    const NodeId list = mount(make_tree());
    EXPECT_THAT(rows(list), ElementsAre("0  title top"));
}

TEST_F(TreePieceTest, RowsCarryElementIdsTextsAndOneLiveContextMenu) {
    outline_support(SupportLevel::Native);
    folders.set({folder("work"), folder("home")});
    std::vector<std::string> menus_gone;
    const NodeId node = mount(make_tree()
                                  .row_element_id([](const std::string& key) { return "folder." + key; })
                                  .row_text([](const std::string& key) { return "Folder " + key; })
                                  .context_menu([&](const std::string& key) {
                                      on_cleanup(current_owner(), [&menus_gone, key] { menus_gone.push_back(key); });
                                      MenuItem rename;
                                      rename.title = "Rename " + key;
                                      return MenuModel{rename};
                                  }));
    auto& config = outline(node).config;
    // The outline builds cells by row id, where the list takes a position. Only "home" is built,
    // to have a node that carries the element identifier.
    config.build_cell(key_id("home"), widget());
    const auto& cell = outline(node).cells.at(key_id("home"));
    EXPECT_EQ(headless->node(headless->node(cell.node)->children.at(0))->element_id, "folder.home");
    EXPECT_EQ(config.row_text(key_id("work")), "Folder work");
    // "work" has no cell yet, so the lookup goes by the items and not by built rows. It is exact:
    // a capital F finds nothing.
    EXPECT_EQ(outline(node).driver->id_of_key("folder.work"), key_id("work"));
    EXPECT_EQ(outline(node).driver->id_of_key("Folder.work"), std::nullopt);

    ASSERT_TRUE(config.row_menu);
    const MenuModel first = config.row_menu(key_id("work"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].item()->title, "Rename work");
    EXPECT_THAT(config.row_menu(key_id("nowhere")), IsEmpty()) << "a row that names no item has no menu";
    EXPECT_THAT(menus_gone, IsEmpty()) << "asking for no item's menu leaves the last menu alive";
    // The returned menu is not needed; asking for it is what disposes the menu of "work".
    config.row_menu(key_id("home"));
    EXPECT_THAT(menus_gone, ElementsAre("work"));
    // Ends the menu of "home" while the log it writes to still exists.
    dispose_owner(owner);
    EXPECT_THAT(menus_gone, ElementsAre("work", "home"));
    owner = create_owner();
}

TEST_F(TreePieceTest, ATreeValueMountsOnce) {
    outline_support(SupportLevel::Native);
    TreePiece<Folder> tree = make_tree();
    // Moves the tree's contents into the mount, leaving the variable without a tree to mount. A
    // second mount must panic rather than show an empty tree.
    mount(std::move(tree));
    EXPECT_THROW(mount(std::move(tree)), Panic);  // NOLINT: the moved-from value is the point
}

} // namespace
} // namespace kuv::testing
