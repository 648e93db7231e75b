// List nodes over a real GtkListView: rows follow the source through
// splices, selection goes both ways, scrolling brings rows into view, and
// only the rows GTK shows have live cells.
#include "native_list_fixture.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <random>
#include <set>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_until;

// Far more rows than GTK binds at once, so tests can tell visible rows, bound rows and the rest
// apart.
constexpr std::uint64_t many_rows = 10000;

class NativeList : public NativeListTest {
protected:
    // The result holds row keys, not positions. Callers go through source.keys()[position] before
    // they compare it with the rows in a snapshot.
    std::vector<std::uint64_t> live_keys(NodeId list) {
        return kuv::with_tree([&](kuv::ListTree& t) { return t.list_live_row_keys(list); });
    }

    // A list on the headless tree over the same rows, to hold its reading of
    // a request against GTK's.
    static NodeId headless_list(kuv::testing::HeadlessTree& headless, kuv::Owner owner, const KeyedList& source) {
        // The driver made here has a row count and keys but no row builder, which is enough for
        // selection and scrolling. Both callbacks read the source by reference, so the source must
        // outlive the headless list, and they follow later edits to it. The caller disposes the
        // owner it passes in.
        const NodeId list = headless.create_node("kuv.list", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        headless.append_child(headless.add_root_window(), list);
        auto rows = std::make_shared<kuv::ListDriver>();
        rows->row_count = [&source] { return source.keys().size(); };
        rows->row_key = [&source](std::uint64_t row) { return source.keys().at(row); };
        headless.list_configure(list, rows);
        return list;
    }

    // The display positions GTK shows selected.
    static std::vector<std::uint64_t> selected_positions(GtkSelectionModel* selection) {
        // The bitset is returned with a reference of its own and is released below. Its values
        // come out in ascending order, so row 3 alone gives {3} and no selection gives an empty
        // vector.
        GtkBitset* selected = gtk_selection_model_get_selection(selection);
        std::vector<std::uint64_t> positions;
        for (guint i = 0; i < gtk_bitset_get_size(selected); ++i) positions.push_back(gtk_bitset_get_nth(selected, i));
        gtk_bitset_unref(selected);
        return positions;
    }
};

TEST_F(NativeList, RandomSourceEditsLeaveTheNativeRowsEqualToTheSource) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    // The fixed seed makes every run apply the same edits, so a failing round can be repeated.
    std::mt19937_64 random(27);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Read before the edits, because the check after settling is on the difference: eight
        // edits made in one change may raise the counter by one only.
        const std::uint64_t splices_before = snapshot().splices;
        const auto update = source.change(list, [&](auto&) {
            for (int edit = 0; edit < 8; ++edit) source.random_edit(random);
        });
        EXPECT_EQ(update.code, kuv::RowUpdate::Spliced);
        settle(source);
        EXPECT_EQ(snapshot().splices, splices_before + 1) << "one splice per batch of edits";
    }
    // Edits at the top, where the rows are shown.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Starting from a b c d e f, the new key N gives N a b c d e f, the erase drops c, and the
        // swap leaves N f b d e a. One batch thus holds an insert, a removal and a move, while the
        // row count stays the same.
        source.change(list, [&](std::vector<std::uint64_t>& keys) {
            keys.insert(keys.begin(), source.new_key());
            keys.erase(keys.begin() + 3);
            std::swap(keys[1], keys[5]);
        });
        settle(source);
    }
}

TEST_F(NativeList, DeltasThatDoNotFitTheRowsShownReload) {
    KeyedList source(40);
    const NodeId list = show_list(source);
    // The capture has to stand before the splice is applied, or the warning it is meant to collect
    // would be logged without it.
    kuv::log::Capture warnings;
    // The source grew by one, the delta claims a row past the end.
    source.unsent_keys().push_back(source.new_key());
    // The 40 rows shown allow an insert at 40 at most, so one at 45 cannot be applied. The reload
    // reads the source again and arrives at its 41 rows, whatever the delta said.
    kuv::tree::list_apply_display_splices(list, {{kuv::Splice{kuv::SpliceKind::Insert, 45, 0}}});
    settle(source);
    EXPECT_EQ(snapshot().rows, 41u);
    EXPECT_EQ(warnings.messages("kuv_toolkit_gtk"),
              std::vector<std::string>{"list splice of 1 deltas does not fit the 40 rows shown (source has 41): reloading"});
}

TEST_F(NativeList, SelectionGoesBothWaysWithoutEchoes) {
    KeyedList source(200);
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true});
    std::vector<kuv::Event> seen;
    kuv::with_tree([&](kuv::Tree& t) {
        // Every event is kept, not just selections, so the counts below also fail if an unrelated
        // event is sent to the list's handler.
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) { seen.push_back(event); }));
    });
    auto* view = GTK_LIST_VIEW(kuv::gtk::lists::list_view_of(outer));
    GtkSelectionModel* selection = gtk_list_view_get_model(view);

    // The selection is checked right after the call, with no turn of the main loop between:
    // selecting a row takes effect at once.
    kuv::tree::list_select_row(list, 7);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 7));
    EXPECT_TRUE(seen.empty()) << "the framework's own selection is not reported back";
    kuv::tree::list_select_row(list, 100000);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 199)) << "an index past the end selects the last row";

    // Selecting through GTK's own model is the route a user's click takes, so this one must be
    // reported. TRUE drops any earlier selection first.
    gtk_selection_model_select_item(selection, 3, TRUE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::Selected{3}));
    gtk_selection_model_unselect_item(selection, 3);
    ASSERT_EQ(seen.size(), 2u);
    // A row index of -1 in the event says that nothing is selected any more.
    EXPECT_EQ(seen[1], kuv::Event(kuv::ev::Selected{-1}));

    // A splice above the selected row carries the selection along.
    kuv::tree::list_select_row(list, 10);
    // One key joins at the front, so the selected row goes from position 10 to 11. The user chose
    // nothing new, and the event count has to stay at 2.
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.insert(keys.begin(), source.new_key()); });
    settle(source);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 11));
    EXPECT_EQ(seen.size(), 2u);

    // A splice that moves the selected row itself (its content changed and
    // it sorts elsewhere) keeps it selected, where the keyboard then lands.
    source.change(list, [&](std::vector<std::uint64_t>& keys) {
        // The same key leaves position 11 and comes back at 2. Because 2 lies above the gap left
        // behind, the index needs no correction after the erase. To the list this is one batch,
        // and the selection has to follow the key rather than stay at the position.
        const std::uint64_t moved = keys[11];
        keys.erase(keys.begin() + 11);
        keys.insert(keys.begin() + 2, moved);
    });
    settle(source);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 2));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NativeList, RowSeparatorsShowOnlyWhenTurnedOn) {
    struct Case {
        const char* name;
        // Three states: an explicit yes, an explicit no, and no value, which leaves the choice to
        // the renderer and is expected to show none.
        std::optional<bool> separators;
        bool shown;
    };
    const std::vector<Case> cases{
        {"turned on", true, true},
        {"turned off", false, false},
        {"left to the renderer", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case shows a list of its own, so the view is looked up again after show_list and
        // not kept from the case before.
        KeyedList source(3);
        show_list(source, kuv::ListProps{.separators = c.separators});
        GtkWidget* view = GTK_WIDGET(kuv::gtk::lists::list_view_of(outer));
        EXPECT_EQ(gtk_widget_has_css_class(view, "kuv-separators"), c.shown);
    }
}

TEST_F(NativeList, ScrollingToARowMakesItVisible) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    struct Case {
        std::uint64_t row;
        bool animated;
    };
    // The jumps go down and up, near and far, and include the last row and the first, so both ends
    // of the scroll range are reached as well as places in the middle. Each jump starts from where
    // the one before it ended.
    for (const Case c : {Case{9000, false}, Case{120, false}, Case{9999, true}, Case{3000, true}, Case{0, false}}) {
        const std::uint64_t row = c.row;
        SCOPED_TRACE(row);
        kuv::tree::list_select_row(list, row, kuv::RowReveal::ScrollIntoView,
                                   c.animated ? kuv::ScrollMotion::Animated : kuv::ScrollMotion::Instant);
        ASSERT_TRUE(run_until([&] { return row_in_view(row); }));
        // Settling before the next jump keeps work left from this one out of the next case.
        settle(source);
    }
}

// Rows taller than a cell is before its content: the list's height counts
// the rows it never laid out at the estimate, so it places a far row well
// short of where the row turns out to be. The row is reached all the same.
TEST_F(NativeList, ScrollingReachesAFarRowTallerThanTheEstimate) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    // The capture copies the original builder before the assignment replaces it. Calling
    // driver->row_builder from inside would make the new builder call itself without end.
    driver->row_builder = [build = driver->row_builder](std::uint64_t row, NodeId cell) {
        kuv::CellContent content = build(row, cell);
        kuv::with_owner(content.owner, [&] {
            // The extra label is created under the owner of the row's content, so it goes away
            // together with the rest of that content when the owner is disposed.
            kuv::with_tree([&](kuv::Tree& t) {
                const NodeId tall = t.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                                  kuv::MeasureBoundary::Passes, content.owner);
                t.append_child(cell, tall);
                // A lone line break measures as two empty lines, which makes the row taller
                // without changing any text a test might look for.
                t.apply_update(tall, kuv::label_update::Text{"\n"}, kuv::Relayout::Yes);
            });
        });
        return content;
    };
    const NodeId list = show_list(source, {}, driver);
    for (const bool animated : {false, true}) {
        // First far down over rows never laid out, then back up, then to the very last row, where
        // the error of the estimate has had the most rows to add up over.
        for (const std::uint64_t row : {std::uint64_t{6000}, std::uint64_t{200}, many_rows - 1}) {
            SCOPED_TRACE(::testing::Message() << "row " << row << (animated ? ", animated" : ""));
            kuv::tree::list_select_row(list, row, kuv::RowReveal::ScrollIntoView,
                                       animated ? kuv::ScrollMotion::Animated : kuv::ScrollMotion::Instant);
            EXPECT_TRUE(run_until([&] { return row_in_view(row); }));
            settle(source);
        }
    }
    // A row that joins far below, selected in the same turn, as a capture does.
    kuv::tree::list_select_row(list, 0, kuv::RowReveal::ScrollIntoView, kuv::ScrollMotion::Instant);
    ASSERT_TRUE(run_until([&] { return row_in_view(0); }));
    settle(source);
    // No settling follows this change: the selection below is asked for before the main loop has
    // run again. Its index 3000 therefore has to be read against the changed rows, in which the
    // new key stands at 3000.
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.insert(keys.begin() + 3000, source.new_key()); });
    kuv::tree::list_select_row(list, 3000, kuv::RowReveal::ScrollIntoView, kuv::ScrollMotion::Animated);
    EXPECT_TRUE(run_until([&] { return row_in_view(3000); })) << "the joined row";
}

// The same requests on the headless tree give the same selection and
// reveal the same rows.
TEST_F(NativeList, TheHeadlessTreeReadsTheSelectOptionsAsGtkDoes) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true});
    GtkSelectionModel* selection = gtk_list_view_get_model(GTK_LIST_VIEW(kuv::gtk::lists::list_view_of(outer)));
    kuv::testing::HeadlessTree headless;
    const kuv::Owner owner = kuv::create_owner();
    // Declared after the headless tree and the owner, so it runs before either is destroyed and
    // the owner is disposed while its tree still exists.
    const kuv::Cleanup dispose([&] { kuv::dispose_owner(owner); });
    const NodeId headless_list = NativeList::headless_list(headless, owner, source);

    struct Case {
        const char* name;
        std::uint64_t row;
        kuv::RowReveal reveal;
        std::uint64_t selected;
    };
    for (const Case& c : {Case{"select only", 4000, kuv::RowReveal::SelectOnly, 4000},
                          Case{"select and reveal", 6000, kuv::RowReveal::ScrollIntoView, 6000},
                          Case{"past the end", 20000, kuv::RowReveal::ScrollIntoView, many_rows - 1}}) {
        SCOPED_TRACE(c.name);
        // The simulated list keeps a history of revealed rows over all cases, so each case
        // compares with the length it started from.
        const auto revealed_before = headless.list_sim(headless_list)->revealed.size();
        kuv::tree::list_select_row(list, c.row, c.reveal);
        headless.list_select_row(headless_list, c.row, c.row, c.reveal, kuv::ScrollMotion::Instant);
        const bool reveals = c.reveal == kuv::RowReveal::ScrollIntoView;
        EXPECT_TRUE(gtk_selection_model_is_selected(selection, static_cast<guint>(c.selected)));
        // For the case that only selects, the expected answer is false: the row must stay out of
        // view for the whole second. A wait that should succeed gets up to 30 seconds, while the
        // one that should fail is kept short because it always runs to its end.
        EXPECT_EQ(run_until([&] { return row_in_view(c.selected); }, std::chrono::seconds(reveals ? 30 : 1)), reveals);
        EXPECT_EQ(headless.list_sim(headless_list)->selected, std::vector<std::uint64_t>{c.selected});
        const auto& revealed = headless.list_sim(headless_list)->revealed;
        // A request that only selects adds nothing to the history; one that reveals adds exactly
        // one entry, and that entry is the clamped row. Asking for 20000 must leave 9999 there, as
        // it does in GTK's selection.
        EXPECT_EQ(revealed.size(), revealed_before + (reveals ? 1 : 0));
        if (reveals) {
            EXPECT_EQ(revealed.back(), c.selected);
        }
    }
}

// The top of a list is its first row, selected; at its bottom nothing is.
// The framework's own selection is not reported back as the user's choice,
// and the headless tree reads both edges as GTK does.
TEST_F(NativeList, ScrollingToAnEdgeSelectsTheFirstRowOrNone) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true});
    std::vector<kuv::Event> seen;
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) {
            // Scrolling may bring other events, so only selections are kept; the list being empty
            // at the end is then a statement about selection alone.
            if (event.get<kuv::ev::Selected>()) seen.push_back(event);
        }));
    });
    GtkSelectionModel* selection = gtk_list_view_get_model(GTK_LIST_VIEW(kuv::gtk::lists::list_view_of(outer)));
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(outer));
    kuv::testing::HeadlessTree headless;
    const kuv::Owner owner = kuv::create_owner();
    const kuv::Cleanup dispose([&] { kuv::dispose_owner(owner); });
    const NodeId headless_list = NativeList::headless_list(headless, owner, source);

    // The largest value an adjustment reaches is its upper bound less one page. An end of 0 would
    // mean there is nothing to scroll yet and must not count as arrived. The last row is checked
    // too, because the upper bound rests partly on estimated heights and can still grow.
    const auto at_end = [&] {
        const double end = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
        return end > 0 && gtk_adjustment_get_value(vertical) >= end - 0.5 && row_in_view(many_rows - 1);
    };
    const auto at_top = [&] { return gtk_adjustment_get_value(vertical) == 0 && row_in_view(0); };
    struct Case {
        const char* name;
        kuv::ScrollEdge edge;
        kuv::ScrollMotion motion;
        std::function<bool()> shown;
        std::vector<std::uint64_t> selected;
    };
    // The bottom comes first, so the animated scroll to the top has the whole list to cross
    // instead of starting where it should end.
    for (const Case& c : {Case{"bottom", kuv::ScrollEdge::Bottom, kuv::ScrollMotion::Instant, at_end, {}},
                          Case{"top", kuv::ScrollEdge::Top, kuv::ScrollMotion::Animated, at_top, {0}}}) {
        SCOPED_TRACE(c.name);
        // Both lists start each case with row 3 selected. Without this, an empty selection at the
        // bottom could simply be one that was never made.
        kuv::tree::list_update_prop(list, {3});
        headless.list_update_prop(headless_list, {3});
        ASSERT_EQ(selected_positions(selection), std::vector<std::uint64_t>{3});
        // True means the list took the request. The scroll itself may need several frames, so its
        // result is waited for separately.
        EXPECT_TRUE(kuv::tree::scroll_to(list, c.edge, c.motion));
        EXPECT_TRUE(headless.scroll_to(headless_list, c.edge, c.motion));
        EXPECT_TRUE(run_until(c.shown));
        EXPECT_EQ(selected_positions(selection), c.selected);
        EXPECT_EQ(headless.list_sim(headless_list)->selected, c.selected);
    }
    EXPECT_TRUE(seen.empty());

    // A list that scrolls vertically refuses a horizontal edge, and it refuses a raw offset as
    // well: both calls answer false.
    EXPECT_FALSE(kuv::tree::scroll_to(list, kuv::ScrollEdge::Trailing));
    EXPECT_FALSE(kuv::tree::scroll_to(list, kuv::ScrollOffset{0, 40}));
}

// Automation reveals an element inside a row: the list selects the row and
// scrolls to it.
TEST_F(NativeList, RevealingAnElementInARowSelectsTheRowAndScrollsToIt) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    // The original builder runs first, because the label that gets the element id is the child it
    // adds to the cell. The id is made from the row's key, and keys start at 1 here, so the row at
    // position 20 is named "row-21".
    driver->row_builder = [build = driver->row_builder, &source](std::uint64_t row, NodeId cell) {
        auto content = build(row, cell);
        kuv::with_tree([&](kuv::Tree& t) {
            if (const auto label = t.first_child(cell))
                t.set_element_id(*label, "row-" + std::to_string(source.keys()[row]));
        });
        return content;
    };
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true}, driver);
    GtkSelectionModel* selection = gtk_list_view_get_model(GTK_LIST_VIEW(kuv::gtk::lists::list_view_of(outer)));
    // Another row is selected beforehand, so the final check shows that the revealed row replaced
    // it and was not added to it.
    kuv::tree::list_update_prop(list, {3});
    // A row GTK has bound below the visible ones.
    std::optional<std::uint64_t> below;
    // Takes the first row of the snapshot that is bound but not in view. Positions up to 5 are
    // passed over, so a row near the top cannot be chosen.
    for (const auto& row : snapshot().bound)
        if (!row_in_view(row.position) && row.position > 5 && !below) below = row.position;
    ASSERT_TRUE(below.has_value());

    const std::string id = "row-" + std::to_string(source.keys()[*below]);
    // The request names only the element, not its row. The list has to find the row that holds the
    // element, select it and then scroll, and the two checks below look at both results.
    EXPECT_TRUE(kuv::with_tree([&](kuv::Tree& t) {
        return t.scroll_to(list, kuv::RevealElement{id}, kuv::ScrollMotion::Instant);
    }));
    EXPECT_TRUE(run_until([&] { return row_in_view(*below); }));
    EXPECT_EQ(selected_positions(selection), std::vector<std::uint64_t>{*below});
}

TEST_F(NativeList, OnlyRowsNearTheVisibleOnesHaveLiveCells) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    // GTK binds a pool of rows far larger than a page; content is built for
    // the rows within a page of the visible ones.
    auto check = [&](std::uint64_t top) {
        // After a jump the rows left behind still hold content for a while, so the check waits for
        // the number to fall. A failed ASSERT inside this lambda leaves only the lambda, and the
        // test goes on after the call.
        ASSERT_TRUE(run_until([&] {
            const auto live = live_keys(list);
            return !live.empty() && live.size() < 60;
        }));
        const auto shown = snapshot();
        std::set<std::uint64_t> bound_keys;
        // Snapshots speak of positions and the live list of keys, so the bound positions are
        // turned into keys before the two are compared.
        for (const auto& row : shown.bound) bound_keys.insert(source.keys()[row.position]);
        EXPECT_GT(bound_keys.size(), 60u) << "the pool itself is larger";
        for (const std::uint64_t key : live_keys(list)) {
            EXPECT_TRUE(bound_keys.contains(key)) << key;
            // In this unedited source the key is the position plus one, so top + 1 is the key of
            // the top row. The values are unsigned, hence the smaller is always taken from the
            // larger: with top 4995, key 4990 is 4996 - 4990 = 6 rows away.
            EXPECT_LT(key > top + 1 ? key - (top + 1) : (top + 1) - key, 40u) << key;
        }
        const auto live = live_keys(list);
        for (std::uint64_t row = top; row < top + 5; ++row) {
            // Rows of the five that are not in view are skipped, as nothing is promised about
            // them; those in view must have content.
            if (row_in_view(row)) {
                EXPECT_NE(std::ranges::find(live, source.keys()[row]), live.end()) << row;
            }
        }
    };
    check(0);
    kuv::tree::list_select_row(list, 5000, kuv::RowReveal::ScrollIntoView);
    ASSERT_TRUE(run_until([&] { return row_in_view(5000); }));
    settle(source);
    // Row 5000 was brought into view, so the check starts a little above it, and live keys may lie
    // less than 40 rows to either side of row 4995.
    check(4995);
}

// Content is kept only for the rows cells show it in, though GTK keeps far
// more cells bound: rows pushed down the list by rows joining above them,
// and rows left behind by scrolling, let theirs go.
TEST_F(NativeList, RowsOutOfSightKeepNoContent) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    // A multiset, so that a row built twice without its first content being released counts twice
    // and no longer equals the live keys, which name it once. It is shared because the cleanups
    // keep their own hold on it and run whenever a content's owner is disposed.
    auto built = std::make_shared<std::multiset<std::uint64_t>>();
    driver->row_builder = [inner = driver->row_builder, built, &source](std::uint64_t row, NodeId cell) {
        kuv::CellContent content = inner(row, cell);
        // The key is read while the row number is still valid. By the time the content goes, the
        // row may stand elsewhere, so the cleanup keeps the key.
        const std::uint64_t key = source.keys().at(row);
        built->insert(key);
        // Erasing through the iterator removes one entry. Erasing by key would drop every entry
        // for that key and hide a second content still held.
        kuv::on_cleanup(content.owner, [built, key] { built->erase(built->find(key)); });
        return content;
    };
    const NodeId list = show_list(source, {}, driver);
    auto content_only_where_shown = [&] {
        // Holds only when the rows with content are exactly the live ones, each once. An empty
        // list does not count, as it would match before anything was built.
        const auto live = live_keys(list);
        return !live.empty() && *built == std::multiset<std::uint64_t>(live.begin(), live.end());
    };
    EXPECT_TRUE(run_until(content_only_where_shown));

    // Rows join among the first ones in a few rounds, as items read in parts
    // join a sorted list: rows that had content move down, out of sight.
    std::uint64_t next = many_rows;
    for (int round = 0; round < 4; ++round) {
        source.change(list, [&](std::vector<std::uint64_t>& keys) {
            // New rows go in at 0, 2, 4 up to 158, so each of the first 80 old rows ends up
            // between two new ones, and the row at position k moves to 2k + 1. A row at 10 stands
            // at 21, 43, 87 and then 167 after the four rounds, far out of sight with content it
            // once had.
            for (std::size_t at = 0; at < 160; at += 2) keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), ++next);
        });
        settle(source);
    }
    EXPECT_TRUE(run_until(content_only_where_shown))
        << built->size() << " rows hold content, " << live_keys(list).size() << " are shown";

    // A short jump may land among cells GTK still has bound, and a long one needs cells for rows
    // far away. In both cases the rows left behind must give up their content.
    for (const std::uint64_t row : {120u, 5000u}) {
        SCOPED_TRACE(row);
        kuv::tree::list_select_row(list, row, kuv::RowReveal::ScrollIntoView);
        ASSERT_TRUE(run_until([&] { return row_in_view(row); }));
        settle(source);
        EXPECT_TRUE(run_until(content_only_where_shown))
            << built->size() << " rows hold content, " << live_keys(list).size() << " are shown";
        const auto live = live_keys(list);
        EXPECT_NE(std::ranges::find(live, source.keys()[row]), live.end()) << "the row scrolled to has content";
    }
}

// A splice that moves the rows in sight builds, up to the frame that shows
// it, content only for the rows in sight: the rows near them, out of sight,
// get theirs in later turns, so joining rows cost a frame only what it shows.
TEST_F(NativeList, ASpliceBuildsOnlyTheRowsInSightBeforeItsFrameAndTheNearRowsAfter) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    auto built = std::make_shared<std::vector<std::uint64_t>>();
    driver->row_builder = [inner = driver->row_builder, built, &source](std::uint64_t row, NodeId cell) {
        // Every build is noted in order, repeats included, and before the content is made. Keys
        // are stored because positions shift with the splice under test.
        built->push_back(source.keys().at(row));
        return inner(row, cell);
    };
    const NodeId list = show_list(source, {}, driver);
    GtkWidget* scrolled = GTK_WIDGET(kuv::gtk::lists::scrolled_window_of(outer));
    auto keys_in_sight = [&] {
        std::set<std::uint64_t> keys;
        for (const auto& row : snapshot().bound) {
            graphene_rect_t bounds;
            // A row counts as in sight when any part of it overlaps the scrolled window: its
            // bottom edge is below the top and its top edge above the bottom. Unmapped cells and
            // those without a height are left out.
            if (gtk_widget_get_mapped(row.cell) && gtk_widget_compute_bounds(row.cell, scrolled, &bounds) && bounds.size.height > 0 &&
                bounds.origin.y + bounds.size.height > 0 && bounds.origin.y < gtk_widget_get_height(scrolled))
                keys.insert(source.keys()[row.position]);
        }
        return keys;
    };
    auto last_in_sight = [&] {
        // The positions are walked in order because keys say nothing about order once rows have
        // joined. With nothing in sight the answer is 0.
        const auto sight = keys_in_sight();
        std::uint64_t last = 0;
        for (std::uint64_t position = 0; position < source.keys().size(); ++position)
            if (sight.contains(source.keys()[position])) last = position;
        return last;
    };
    // The page of rows below the last one in sight has content.
    auto next_page_built = [&] {
        const auto live = live_keys(list);
        const std::set<std::uint64_t> with_content(live.begin(), live.end());
        // A page is as many rows as are in sight: with rows 0 to 19 showing, positions 20 to 39
        // must have content. This counts on a full page of rows existing below, as the positions
        // are not checked against the end of the source.
        const std::uint64_t last = last_in_sight();
        for (std::uint64_t position = last + 1; position <= last + keys_in_sight().size(); ++position)
            if (!with_content.contains(source.keys()[position])) return false;
        // With nothing in sight there is no page to check and the loop passes without looking at a
        // row, so a last position of 0 is not accepted.
        return last > 0;
    };
    ASSERT_TRUE(run_until(next_page_built));

    std::optional<std::vector<std::uint64_t>> built_up_to_paint;
    const std::uint64_t splices_before = snapshot().splices;
    std::function<void()> note = [&] {
        // Copies the builds at the end of the first frame painted after the splice. Frames that
        // finish before the splice has run are ignored, and later frames do not overwrite the
        // copy.
        if (!built_up_to_paint && snapshot().splices > splices_before) built_up_to_paint = *built;
    };
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_NE(clock, nullptr);
    // The plus sign turns the lambda into a plain function pointer, which a GObject signal needs.
    // The real closure travels as the data pointer, so it has to outlive the connection.
    auto call = +[](GdkFrameClock*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); };
    const gulong after = g_signal_connect(clock, "after-paint", G_CALLBACK(call), &note);
    // Runs before the closure declared above it is destroyed, so the clock is never left with a
    // pointer to a dead object.
    const kuv::Cleanup disconnect([&] { g_signal_handler_disconnect(clock, after); });
    // Forgets what the first showing built, so that from here on the record holds only work caused
    // by the change below.
    built->clear();
    std::uint64_t next = many_rows;
    source.change(list, [&](std::vector<std::uint64_t>& keys) {
        // Forty rows join at every other position from 0 to 78, among the rows in sight and below
        // them.
        for (std::size_t at = 0; at < 80; at += 2) keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), ++next);
    });
    ASSERT_TRUE(run_until([&] { return built_up_to_paint.has_value(); }));
    settle(source);

    // GTK keeps the row at the top in place, so the one that joined above it
    // may have been built for the place it took before the frame.
    const std::uint64_t last = last_in_sight();
    // Without this check the loop below would pass on an empty record and prove nothing.
    ASSERT_FALSE(built_up_to_paint->empty()) << "rows joined among the ones in sight";
    for (const std::uint64_t key : *built_up_to_paint)
        EXPECT_LE(std::ranges::find(source.keys(), key) - source.keys().begin(), static_cast<std::ptrdiff_t>(last))
            << "row " << key << " below the ones in sight was built before the frame";
    EXPECT_TRUE(run_until(next_page_built)) << "the rows below the ones in sight get their content after the frame";
}

// Rows of one height, taller than the estimate of a row not built.
class TallRow final : public kuv::LayoutDelegate {
public:
    // The test divides by this height to work out how many rows a screen can hold.
    static constexpr double height = 120;
    // The height ignores the proposal, so every row measures the same. The width takes what is
    // offered, or 0 when nothing is.
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), height};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}
};

// Before the first paint no row is known to be visible: content is built
// for the rows the tallest page could show (no taller than a screen), and
// every row that first frame shows has its content.
TEST_F(NativeList, TheFirstPaintBuildsOnlyTheRowsThatCanShowAndShowsThemBuilt) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    // Every row gets an owner of its own, returned with the content. The container is created
    // under that owner, so disposing it takes the container along.
    driver->row_builder = [](std::uint64_t, NodeId cell) {
        const kuv::Owner owner = kuv::create_owner();
        kuv::with_tree([&](kuv::Tree& t) {
            t.append_child(cell, t.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<TallRow>(), {},
                                               kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner));
        });
        return kuv::CellContent{owner, nullptr};
    };
    // The list is put together by hand so that the window is presented only after the paint
    // handler is connected; otherwise the very first frame could pass unseen.
    const NodeId list = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId made = t.create_node("kuv.list", kuv::AnyValue{}, std::make_shared<kuv::gtk::testing::FillDelegate>(),
                                          {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
        t.append_child(root, made);
        t.layout_if_needed();
        return made;
    });
    kuv::tree::list_configure(list, driver);
    outer = widget_of(list);

    // What the first frame with rows looked like: how many rows had content, how many were in
    // view, and the keys of those in view without content.
    struct FirstPaint {
        std::size_t built = 0;
        std::size_t shown = 0;
        std::vector<std::uint64_t> shown_not_built;
    };
    std::optional<FirstPaint> first;
    // Read as the frame is painted, before the list builds the rows near
    // the ones it saw painted.
    gtk_widget_realize(window);
    // A widget has a frame clock only once it is realized, which is why the window is realized by
    // hand ahead of being presented.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_NE(clock, nullptr);
    std::function<void()> watch = [&] {
        // Passes over frames that come before the rows are in, and keeps the first reading once it
        // is taken.
        if (first || snapshot().splice_pending || snapshot().bound.empty()) return;
        const auto live = live_keys(list);
        FirstPaint seen{.built = live.size(), .shown = 0, .shown_not_built = {}};
        for (const auto& row : snapshot().bound) {
            if (!row_in_view(row.position)) continue;
            ++seen.shown;
            const std::uint64_t key = source.keys()[row.position];
            if (std::ranges::find(live, key) == live.end()) seen.shown_not_built.push_back(key);
        }
        first = seen;
    };
    auto call = +[](GdkFrameClock*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); };
    // Connected to run after the ordinary handlers of the paint phase, so the frame has been
    // painted, but still ahead of the after-paint signal.
    const gulong handler = g_signal_connect_after(clock, "paint", G_CALLBACK(call), &watch);
    const kuv::Cleanup disconnect([&] { g_signal_handler_disconnect(clock, handler); });
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return first.has_value(); }));

    // The limit is the taller of the window and the tallest monitor. The list may prepare for any
    // page up to a screen's height, as the window's final size is not settled yet.
    double tallest = gtk_widget_get_height(window);
    GListModel* monitors = gdk_display_get_monitors(gtk_widget_get_display(window));
    for (guint n = 0; n < g_list_model_get_n_items(monitors); ++n) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, n));
        GdkRectangle screen{};
        gdk_monitor_get_geometry(monitor, &screen);
        g_object_unref(monitor);
        tallest = std::max<double>(tallest, screen.height);
    }
    EXPECT_GE(first->shown, 3u) << "a window of 480 points shows rows of 120";
    // On a screen 1080 high this allows 1080 / 120 = 9 rows and 2 more, 11 in all, which leaves
    // room for rows cut off at the edges.
    EXPECT_LE(first->built, static_cast<std::size_t>(tallest / TallRow::height) + 2) << "a screen of rows at most";
    EXPECT_TRUE(first->shown_not_built.empty()) << "the first frame shows a row without its content";
}

TEST_F(NativeList, VisibleRowsAreReportedAfterPaints) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    // Reporting is switched on in the driver, and this has to happen before the list is shown with
    // it.
    driver->report_visible_range = true;
    std::vector<kuv::ev::VisibleRangeChanged> reports;
    const NodeId list = show_list(source, {}, driver);
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) {
            if (const auto* report = event.get<kuv::ev::VisibleRangeChanged>()) reports.push_back(*report);
        }));
    });
    kuv::tree::list_select_row(list, 5000, kuv::RowReveal::ScrollIntoView);
    // The range is half open: first is the first row visible and end is one past the last, so row
    // 5000 is inside only when end is at least 5001.
    ASSERT_TRUE(run_until([&] { return !reports.empty() && reports.back().first <= 5000 && 5000 < reports.back().end; }));
    // A reference into the vector, to be used only before the main loop runs again, since a
    // further report may move the elements.
    const auto& last = reports.back();
    EXPECT_LT(last.end - last.first, 20u) << "a page of 480 points";
    // About 5000 rows remain below, so this bound is passed when they come to more than 20 units
    // each on average.
    EXPECT_GT(last.distance_to_end, 100000.0) << "thousands of rows remain below";

    // The tree settles once the splice is in and its rows are reported.
    ASSERT_TRUE(run_until(lists_settled));
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.erase(keys.begin() + 4999); });
    // The change has only queued its splice, so the list counts as unsettled at once, before the
    // main loop has taken a turn.
    EXPECT_FALSE(lists_settled());
    EXPECT_TRUE(run_until(lists_settled));
}

// Input is handled at the start of a frame: rows it changes are spliced
// before that frame lays out, so the frame after a key already shows them.
TEST_F(NativeList, RowsChangedWhileAFrameHandlesInputShowInThatFrame) {
    KeyedList source(200);
    const NodeId list = show_list(source);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_NE(clock, nullptr);
    bool changed = false;
    std::optional<guint> rows_at_paint;
    std::function<void()> change = [&] {
        // The signal comes with each frame that handles events, but the edit must be made once:
        // the exchange sets the flag and returns its old value.
        if (std::exchange(changed, true)) return;
        source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.erase(keys.begin(), keys.begin() + 150); });
    };
    std::function<void()> paint = [&] {
        // Reads the row count at the end of the first frame after the edit. Reading it in a later
        // frame would no longer show whether the splice made it into the same one.
        if (changed && !rows_at_paint) rows_at_paint = snapshot().rows;
    };
    auto call = +[](GdkFrameClock*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); };
    const gulong flush = g_signal_connect(clock, "flush-events", G_CALLBACK(call), &change);
    const gulong after = g_signal_connect(clock, "after-paint", G_CALLBACK(call), &paint);
    // Both handlers point at closures on this stack frame. The cleanup is declared after them and
    // so disconnects before they are destroyed.
    const kuv::Cleanup disconnect([&] {
        g_signal_handler_disconnect(clock, flush);
        g_signal_handler_disconnect(clock, after);
    });
    // As the display does when input arrives.
    gdk_frame_clock_request_phase(
        clock, static_cast<GdkFrameClockPhase>(GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS | GDK_FRAME_CLOCK_PHASE_PAINT));
    ASSERT_TRUE(run_until([&] { return rows_at_paint.has_value(); }));
    // Of 200 rows 150 were removed. A splice put off until after the frame would still read 200
    // here.
    EXPECT_EQ(*rows_at_paint, 50u);
}

// The frame that shows changed rows only lays them out and paints them: the
// splice that binds their cells runs in a turn of its own before it.
TEST_F(NativeList, RowsChangedOutsideAFrameAreSplicedBeforeTheNextFrameBegins) {
    KeyedList source(200);
    const NodeId list = show_list(source);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_NE(clock, nullptr);
    std::optional<guint> rows_as_frame_began;
    std::function<void()> note = [&] {
        // Only the first frame's reading counts; any later frame would find the rows spliced
        // anyway.
        if (!rows_as_frame_began) rows_as_frame_began = snapshot().rows;
    };
    auto call = +[](GdkFrameClock*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); };
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.erase(keys.begin(), keys.begin() + 150); });
    // The change returns with the old rows still shown: it records the edit and leaves the splice
    // to a later turn.
    EXPECT_EQ(snapshot().rows, 200u) << "not inside the change";
    // The flush-events signal is the first one of a frame, so what it finds was done before the
    // frame began.
    const gulong flush = g_signal_connect(clock, "flush-events", G_CALLBACK(call), &note);
    const kuv::Cleanup disconnect([&] { g_signal_handler_disconnect(clock, flush); });
    // Asks for a frame straight away, so the splice has to win against one that is already wanted
    // and not just against an idle clock.
    gtk_widget_queue_draw(window);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    ASSERT_TRUE(run_until([&] { return rows_as_frame_began.has_value(); }));
    EXPECT_EQ(*rows_as_frame_began, 50u);
}

// A fixed row height is each row's height whatever its content measures,
// set as the List piece sets it: in the props and in the driver.
TEST_F(NativeList, AFixedRowHeightIsEveryRowsHeight) {
    KeyedList source(5);
    auto driver = source.driver();
    driver->fixed_row_height = 70;
    const NodeId list = show_list(source, {.row_height_tag = 0, .row_height = 70}, driver);
    auto cell_heights = [&] {
        std::vector<int> heights;
        for (const auto& row : snapshot().bound) {
            // The cell's parent is the row widget GTK shows or hides. Rows that are bound but
            // hidden, or have no text yet, have no final height and are left out.
            if (gtk_widget_get_child_visible(gtk_widget_get_parent(row.cell)) && cell_text(row.cell))
                heights.push_back(gtk_widget_get_height(row.cell));
        }
        return heights;
    };
    // All five rows must be there at exactly 70. They take 350 in total, so the window can show
    // them all at once.
    ASSERT_TRUE(run_until([&] { return cell_heights() == std::vector<int>(5, 70); }))
        << "the first row's cell is " << (cell_heights().empty() ? -1 : cell_heights().front()) << " tall";
    // The tree keeps a height for each row besides the one GTK gave the widget, and the two have
    // to agree.
    for (const std::uint64_t key : kuv::with_tree([&](kuv::ListTree& t) { return t.list_live_row_keys(list); })) {
        SCOPED_TRACE(key);
        EXPECT_EQ(kuv::with_tree([&](kuv::ListTree& t) { return t.list_row_height(list, key); }), 70);
    }
}

TEST_F(NativeList, SectionHeadersAreRowsThatCannotBeSelected) {
    KeyedList source(30);
    // Headers take up display positions of their own, at 0, 11 and 22, so row r stands at position
    // r + r / 10 + 1.
    const NodeId list = show_sectioned(source, {.selectable = true});
    ASSERT_TRUE(run_until([&] { return snapshot().rows == 33 && !snapshot().bound.empty(); })) << "30 rows and 3 headers";
    ASSERT_TRUE(run_until([&] {
        for (const auto& row : snapshot().bound)
            if (row.position == 11) return cell_text(row.cell) == std::optional<std::string>("Section 1");
        return false;
    }));
    std::vector<kuv::Event> seen;
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) { seen.push_back(event); }));
    });
    GtkSelectionModel* selection = gtk_list_view_get_model(kuv::gtk::lists::list_view_of(outer));

    // Position 12 is the second row of section 1: two headers stand above it, which leaves row 10.
    // The event has to carry the row, not the position.
    gtk_selection_model_select_item(selection, 12, TRUE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::Selected{10})) << "display position 12 is row 10";
    // The model lets a header be selected for a moment. The list sends no event for it and moves
    // the selection back to the last real row in a later turn, hence the wait.
    gtk_selection_model_select_item(selection, 11, TRUE);
    EXPECT_EQ(seen.size(), 1u) << "a header's selection is not reported";
    ASSERT_TRUE(run_until([&] { return gtk_selection_model_is_selected(selection, 12); })) << "and is put back";
    // Row 25 has three headers above it and so is found at position 28.
    kuv::tree::list_select_row(list, 25);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 28)) << "rows are selected at their display positions";
    kuv::tree::list_clear_selection(list);
    EXPECT_EQ(gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(selection)), GTK_INVALID_LIST_POSITION);
    EXPECT_EQ(seen.size(), 1u) << "the framework's own clearing is not reported back";
}

// The copy stands over the rows until the next section's header comes up
// under it and pushes it up; assistive technology reads only the real
// header rows.
TEST_F(NativeList, TheNextSectionsHeaderPushesThePinnedHeaderUp) {
    KeyedList source(60);
    // With 60 rows in sections of ten there are six headers, which makes 66 entries. The sectioned
    // prop is what gives this list its pinned copy.
    show_sectioned(source, {.sectioned = true});
    ASSERT_TRUE(run_until([&] { return snapshot().rows == 66 && !snapshot().bound.empty(); }));
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(outer));
    auto copy_shows = [&](const std::string& text) {
        // The pinned cell can be absent or hidden; either counts as no copy showing, whatever text
        // it holds.
        GtkWidget* cell = kuv::gtk::lists::pinned_header_of(outer);
        return cell && gtk_widget_get_visible(cell) && cell_text(cell) == text;
    };
    // Measures the row widget around the cell, relative to the list's outer widget. There is no
    // answer while the row is not bound, so callers wait for one first.
    auto row_top = [&](std::uint64_t position) -> std::optional<double> {
        for (const auto& row : snapshot().bound) {
            graphene_rect_t bounds;
            if (row.position == position && gtk_widget_compute_bounds(gtk_widget_get_parent(row.cell), outer, &bounds))
                return bounds.origin.y;
        }
        return std::nullopt;
    };
    kuv::gtk::lists::scroll_to_row(outer, 22, kuv::gtk::lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return lists_settled() && row_in_view(22); }));
    // Position 22 is the header of section 2. Five units past it the header is partly scrolled
    // out, and that is when the copy takes its place at the top.
    gtk_adjustment_set_value(vertical, gtk_adjustment_get_value(vertical) + 5);
    ASSERT_TRUE(run_until([&] {
        return copy_shows(section_text(2)) && gtk_widget_get_height(kuv::gtk::lists::pinned_header_of(outer)) > 0;
    }));
    GtkWidget* copy = kuv::gtk::lists::pinned_header_of(outer);
    // The check returns null when the state matches and otherwise a newly allocated description,
    // which the caller frees; g_free accepts null too.
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(copy), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);
    const double copy_height = gtk_widget_get_height(copy);
    ASSERT_GT(copy_height, 0);
    graphene_rect_t resting;
    ASSERT_TRUE(gtk_widget_compute_bounds(copy, outer, &resting));
    EXPECT_NEAR(resting.origin.y, 0, 0.5) << "at rest at the top";

    // Section 3's header (display position 33) halfway up under the copy.
    ASSERT_TRUE(run_until([&] { return row_top(33).has_value(); }));
    // Moves on by the distance that leaves header 33 half a copy's height below the top. With a
    // copy 30 tall, the header comes to 15 and the copy, ending where the header starts, to 15 -
    // 30 = -15.
    gtk_adjustment_set_value(vertical, gtk_adjustment_get_value(vertical) + *row_top(33) - copy_height / 2);
    graphene_rect_t pushed{};
    // Both positions are read afresh on every try, since the new scroll value reaches the rows and
    // the copy with a later layout.
    ASSERT_TRUE(run_until([&] {
        const auto next = row_top(33);
        return next && copy_shows(section_text(2)) && gtk_widget_compute_bounds(copy, outer, &pushed) &&
               std::abs(pushed.origin.y - (*next - copy_height)) <= 1;
    })) << "the copy stands at " << pushed.origin.y << ", the next header at " << row_top(33).value_or(-1);
    // The wait above accepts any place where the copy touches the next header. This bound makes
    // sure it was really pushed: about -15 against a limit of -7.5 for a copy 30 tall.
    EXPECT_LT(pushed.origin.y, -copy_height / 4) << "pushed up, not resting";
}

// A row already in view is revealed without holding the list busy for the
// length of an animation: the frame that finds it there ends the scroll.
TEST_F(NativeList, RevealingARowInViewEndsTheScrollAtOnce) {
    KeyedList source(50);
    show_list(source);
    ASSERT_TRUE(run_until([&] { return lists_settled() && row_in_view(2); }));
    GtkWidget* scrolled = GTK_WIDGET(kuv::gtk::lists::scrolled_window_of(outer));
    int frames = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(scrolled);
    // The swapped form hands the counter to the callback as its first argument, ahead of the
    // clock.
    const gulong counting = g_signal_connect_swapped(clock, "after-paint",
                                                     G_CALLBACK(+[](int* count, GdkFrameClock*) { ++*count; }), &frames);
    const kuv::Cleanup stop_counting = [&] { g_signal_handler_disconnect(clock, counting); };
    const double before = gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)));
    // Row 2 is fully in view, so the nearest alignment needs no movement and the scroll value must
    // be the same afterwards, even though an animation was asked for.
    kuv::gtk::lists::scroll_to_row(outer, 2, kuv::gtk::lists::RowAlignment::Nearest, true);
    EXPECT_FALSE(lists_settled()) << "the scroll looks at the row first";
    ASSERT_TRUE(run_until([&] { return lists_settled(); }));
    // Some frames are needed to find the row in place; three is the allowance, well short of what
    // a full animation would take.
    EXPECT_LE(frames, 3) << "a quarter second of frames went by for nothing";
    EXPECT_EQ(gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled))), before);
}

// Sections of ten rows under their headers: display position p stands in
// section p / 11, and the headers stand at multiples of 11.
TEST_F(NativeList, ThePinnedHeaderNamesTheSectionOfTheTopRowWhileScrolling) {
    KeyedList source(60);
    show_sectioned(source, {.sectioned = true});
    ASSERT_TRUE(run_until([&] { return snapshot().rows == 66 && !snapshot().bound.empty(); }));
    GtkWidget* scrolled = GTK_WIDGET(kuv::gtk::lists::scrolled_window_of(outer));
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));

    // The top row and whether it is a header standing wholly in view.
    auto top_row = [&]() -> std::optional<std::pair<std::uint64_t, bool>> {
        std::optional<std::pair<std::uint64_t, bool>> top;
        for (const auto& row : snapshot().bound) {
            // Rows GTK placed out of view keep their last place, hidden.
            GtkWidget* shown_row = gtk_widget_get_parent(row.cell);
            graphene_rect_t bounds;
            // Hidden rows are skipped because their old bounds could still look like a place at
            // the top.
            if (!gtk_widget_get_child_visible(shown_row) || !gtk_widget_compute_bounds(shown_row, scrolled, &bounds)) continue;
            // A row that reaches no more than half a unit into the view counts as gone, so
            // rounding does not make it the top row.
            if (bounds.size.height <= 0 || bounds.origin.y + bounds.size.height <= 0.5) continue;
            // Bound rows come in no order that this code relies on, so the lowest position wins.
            // The flag tells whether the row's upper edge is in view, again within half a unit.
            if (!top || row.position < top->first) top = std::pair(row.position, bounds.origin.y >= -0.5);
        }
        return top;
    };
    // What the pinned header should show now: nothing while a header row
    // stands wholly at the top.
    auto expected = [&]() -> std::optional<std::string> {
        const auto top = top_row();
        // With header 22 wholly in view nothing is pinned. Once it is cut off at the top, or a row
        // such as 25 is on top, 22 / 11 and 25 / 11 both give section 2.
        if (!top || (top->first % 11 == 0 && top->second)) return std::nullopt;
        return section_text(top->first / 11);
    };
    auto pinned = [&]() -> std::optional<std::string> {
        GtkWidget* cell = kuv::gtk::lists::pinned_header_of(outer);
        return cell && gtk_widget_get_visible(cell) ? cell_text(cell) : std::nullopt;
    };

    auto end_of_scroll = [&] { return gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical); };
    ASSERT_TRUE(run_until([&] { return end_of_scroll() > 1000; })) << "66 rows are more than a page";
    const double end = end_of_scroll();
    std::set<std::string> seen;
    // A new scroll value reaches the rows at the next paint.
    int paints = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(scrolled);
    const gulong counting = g_signal_connect_swapped(clock, "after-paint",
                                                     G_CALLBACK(+[](int* count, GdkFrameClock*) { ++*count; }), &paints);
    const kuv::Cleanup stop_counting = [&] { g_signal_handler_disconnect(clock, counting); };
    // Waits for a paint that comes after the new value, so the callers do not compare rows still
    // standing at the old one.
    auto scroll_to = [&](double value) {
        const int before = paints;
        gtk_adjustment_set_value(vertical, value);
        return run_until([&] { return paints > before; });
    };
    for (double value = 0; value <= end; value += 37) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(scroll_to(value));
        // The two answers are read together on each try, because the copy may follow the rows a
        // turn later.
        ASSERT_TRUE(run_until([&] { return pinned() == expected(); }))
            << "pinned: " << pinned().value_or("nothing") << ", top: " << expected().value_or("a header") << " at "
            << gtk_adjustment_get_value(vertical);
        if (const auto shown = pinned()) seen.insert(*shown);
    }
    // Six sections exist, but scrolling stops one page before the end, so the last ones may never
    // reach the top; four different names are enough to show the header changing.
    EXPECT_GE(seen.size(), 4u) << "the sections went by one after another";

    // A header half scrolled out shows in its row and, pinned, above it.
    ASSERT_TRUE(scroll_to(0));
    ASSERT_TRUE(run_until([&] { return !pinned(); })) << "at the top the first header stands in view";
    kuv::gtk::lists::scroll_to_row(outer, 22, kuv::gtk::lists::RowAlignment::Start, false);
    // Being in view is not enough here: header 22 has to be the top row, or the five units added
    // next would not push it past the edge.
    ASSERT_TRUE(run_until([&] { return lists_settled() && row_in_view(22) && top_row() && top_row()->first == 22; }));
    ASSERT_TRUE(scroll_to(gtk_adjustment_get_value(vertical) + 5));
    ASSERT_TRUE(run_until([&] { return pinned() == section_text(2); }));
    const auto shown = snapshot();
    const auto header_row = std::ranges::find(shown.bound, 22u, &kuv::gtk::lists::ShownRow::position);
    ASSERT_NE(header_row, shown.bound.end());
    EXPECT_EQ(cell_text(header_row->cell), section_text(2)) << "the row keeps its own cell";
    graphene_rect_t row_bounds, copy_bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(header_row->cell, outer, &row_bounds));
    // The copy can have its text before it has a size, so the comparison with the row waits until
    // it has a width.
    ASSERT_TRUE(run_until([&] {
        return gtk_widget_compute_bounds(kuv::gtk::lists::pinned_header_of(outer), outer, &copy_bounds) &&
               copy_bounds.size.width > 0;
    })) << "the copy is laid out";
    EXPECT_NEAR(copy_bounds.origin.x, row_bounds.origin.x, 0.5) << "the copy covers its row";
    EXPECT_NEAR(copy_bounds.size.width, row_bounds.size.width, 0.5);
}

TEST_F(NativeList, LateWorkForAListThatIsGoneDoesNothing) {
    KeyedList source(500);
    // The list gets an owner of its own so that it can be disposed in mid-test while the rest of
    // the window stays.
    const kuv::Owner list_owner = kuv::create_owner();
    const NodeId list = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId made = t.create_node("kuv.list", kuv::AnyValue{}, std::make_shared<kuv::gtk::testing::FillDelegate>(),
                                          {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, list_owner);
        t.append_child(root, made);
        t.layout_if_needed();
        return made;
    });
    kuv::tree::list_configure(list, source.driver());
    outer = widget_of(list);
    gtk_window_present(GTK_WINDOW(window));
    settle(source);
    // The number of widgets the tree knows while the list is up; it has to fall below this once
    // the list is gone.
    const std::size_t widgets_before = kuv::with_tree([&](kuv::Tree&) { return tree->widget_entries(); });

    // Edits queue a splice, then the list goes before it runs.
    std::mt19937_64 random(3);
    source.change(list, [&](auto&) { source.random_edit(random); });
    // The order matters: the edit above queues work, then the owner is disposed and the node
    // detached, and only afterwards are the queued steps run. The splice thus finds its list
    // already gone.
    kuv::dispose_owner(list_owner);
    kuv::with_tree([&](kuv::Tree& t) { t.detach(list); });
    ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    EXPECT_FALSE(kuv::with_tree([&](kuv::Tree& t) { return t.contains(list); }));
    // Asking a removed list for its live rows is allowed and gives none.
    EXPECT_TRUE(live_keys(list).empty());
    // The widgets may be let go in later turns, so the count is waited for and not read once.
    EXPECT_TRUE(run_until([&] { return kuv::with_tree([&](kuv::Tree&) { return tree->widget_entries(); }) < widgets_before; }))
        << "the list's widgets and its cells' widgets are forgotten";
}

} // namespace

namespace {

// Where a row inserted at the top lands when the list shows a header above
// its rows, on each tree: its display position and the entries shown.
struct InsertedRow {
    // Empty when the inserted row was not found among the entries shown.
    std::optional<std::uint64_t> position;
    std::uint64_t entries = 0;
    friend bool operator==(const InsertedRow&, const InsertedRow&) = default;
};

// Changes the driver it is given and hands the same one back. The header's content has an owner
// but no nodes, which is enough for it to take up an entry.
std::shared_ptr<kuv::ListDriver> with_header(std::shared_ptr<kuv::ListDriver> driver) {
    driver->header_builder = [](NodeId) { return kuv::CellContent{kuv::create_owner(), nullptr}; };
    return driver;
}

TEST_F(NativeList, RowChangesLandBelowTheHeaderAsOnTheHeadlessTree) {
    KeyedList source(5);
    const NodeId list = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId made = t.create_node("kuv.list", kuv::AnyValue::make<kuv::ListProps>(kuv::ListProps{}),
                                          std::make_shared<kuv::gtk::testing::FillDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                                          kuv::root_owner());
        t.append_child(root, made);
        t.layout_if_needed();
        return made;
    });
    kuv::tree::list_configure(list, with_header(source.driver()));
    outer = widget_of(list);
    gtk_window_present(GTK_WINDOW(window));

    kuv::testing::HeadlessTree headless;
    const kuv::Owner owner = kuv::create_owner();
    const kuv::Cleanup dispose([&] { kuv::dispose_owner(owner); });
    const NodeId headless_list = headless.create_node("kuv.list", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    headless.append_child(headless.add_root_window(), headless_list);
    headless.list_configure(headless_list, with_header(source.driver()));

    const std::uint64_t added = source.new_key();
    // The source changes first, without telling the list; the splice that describes the change
    // follows by hand, so that both trees get the same one.
    source.unsent_keys().insert(source.unsent_keys().begin(), added);
    // The index counts rows and leaves the header out, so an insert at row 0 has to come out at
    // display position 1.
    const kuv::RowSplices change{{{kuv::SpliceKind::Insert, 0, 0}}};
    kuv::with_tree([&](kuv::ListTree& t) { t.list_apply_row_splices(list, change); });
    headless.list_apply_row_splices(headless_list, change);

    InsertedRow on_gtk;
    ASSERT_TRUE(run_until([&] {
        const auto shown = snapshot();
        on_gtk.entries = shown.rows;
        // Cleared on each try, so a position found before the splice was finished is not carried
        // into the result.
        on_gtk.position.reset();
        for (const auto& row : shown.bound)
            if (cell_text(row.cell) == KeyedList::row_text(added)) on_gtk.position = row.position;
        return !shown.splice_pending && on_gtk.position.has_value();
    })) << "the new row was not shown";
    const auto& entries = headless.list_sim(headless_list)->shown;
    // The inserted row is the headless entry that holds the largest 64-bit value, and its index in
    // the list is its display position.
    const auto inserted = std::ranges::find(entries, ~std::uint64_t{0});
    const InsertedRow on_headless{inserted == entries.end() ? std::nullopt
                                                            : std::optional<std::uint64_t>(inserted - entries.begin()),
                                  entries.size()};
    // The header stands at 0 and the new row right below it at 1. Five rows, the new one and the
    // header make 7 entries.
    EXPECT_EQ(on_gtk, (InsertedRow{1, 7})) << "the header stays first";
    EXPECT_EQ(on_headless, on_gtk);
}

// The view that stands in for no rows is no row: when the last rows leave,
// whether none is selected or the selected row leaves last, the list view
// has no rows and nothing selected, and the view stands beside it as status
// text; the headless tree answers the same. It goes when rows come back.
TEST_F(NativeList, TheEmptyViewStandsBesideTheRowsWhenTheLastRowsLeave) {
    KeyedList source(3);
    auto driver = source.driver();
    driver->empty_builder = [](NodeId) { return kuv::CellContent{kuv::create_owner(), nullptr}; };
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true}, driver);
    GtkSelectionModel* selection = gtk_list_view_get_model(kuv::gtk::lists::list_view_of(outer));

    kuv::testing::HeadlessTree headless;
    const kuv::Owner owner = kuv::create_owner();
    const kuv::Cleanup dispose([&] { kuv::dispose_owner(owner); });
    const NodeId headless_list =
        headless.create_node("kuv.list", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    headless.append_child(headless.add_root_window(), headless_list);
    headless.list_configure(headless_list, driver);

    // The source must already hold the new rows when this is called, because both lists read from
    // it while they take the splices.
    auto change_both = [&](const kuv::RowSplices& change) {
        kuv::with_tree([&](kuv::ListTree& t) { t.list_apply_row_splices(list, change); });
        headless.list_apply_row_splices(headless_list, change);
    };
    auto remove_all = [&] {
        // Counted before the source is cleared, as one delete is needed for each row that was
        // there.
        const std::uint64_t rows = source.keys().size();
        source.unsent_keys().clear();
        kuv::RowSplices gone;
        // Deletes run from the last row to the first, so no earlier delete shifts a later index:
        // three rows give 2, 1, 0. Counting down to 1 and subtracting inside also keeps the
        // unsigned index from wrapping below zero.
        for (std::uint64_t row = rows; row > 0; --row) gone.splices.push_back({kuv::SpliceKind::Delete, row - 1, 0});
        change_both(gone);
        ASSERT_TRUE(run_until([&] {
            const auto shown = snapshot();
            return !shown.splice_pending && shown.rows == 0 && kuv::gtk::lists::empty_view_of(outer) != nullptr;
        })) << "the empty view did not come";
        EXPECT_EQ(snapshot().selected, std::nullopt);
        GtkWidget* view = kuv::gtk::lists::empty_view_of(outer);
        EXPECT_TRUE(gtk_widget_get_visible(view));
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view)), GTK_ACCESSIBLE_ROLE_STATUS);
        // Inside the list view it would be offered as a row, so it must have a different parent
        // there.
        EXPECT_FALSE(gtk_widget_is_ancestor(view, GTK_WIDGET(kuv::gtk::lists::list_view_of(outer))));
        // Even with every row asked for, the headless list has to show no entries: its empty view
        // is a flag of its own and not an entry.
        headless.show_all_rows(headless_list);
        EXPECT_TRUE(headless.list_sim(headless_list)->shown.empty());
        EXPECT_TRUE(headless.list_sim(headless_list)->selected.empty());
        EXPECT_TRUE(headless.list_sim(headless_list)->empty_view);
    };

    {
        SCOPED_TRACE("the rows leave while none is selected");
        remove_all();
    }
    {
        SCOPED_TRACE("the selected row leaves last");
        source.unsent_keys() = {source.new_key(), source.new_key()};
        // The second index counts the row that the first insert has just added, so 0 and 1 build
        // the two rows in order.
        change_both({{{kuv::SpliceKind::Insert, 0, 0}, {kuv::SpliceKind::Insert, 1, 0}}});
        ASSERT_TRUE(run_until([&] { return !snapshot().splice_pending && snapshot().rows == 2; }));
        // Waited for apart from the row count, since the view may leave a turn after the rows have
        // come.
        EXPECT_TRUE(run_until([&] { return kuv::gtk::lists::empty_view_of(outer) == nullptr; })) << "the rows came back";
        EXPECT_FALSE(headless.list_sim(headless_list)->empty_view);
        kuv::tree::list_select_row(list, 1);
        headless.list_select_row(headless_list, 1, 1, kuv::RowReveal::SelectOnly, kuv::ScrollMotion::Instant);
        ASSERT_TRUE(gtk_selection_model_is_selected(selection, 1));
        remove_all();
    }
}

} // namespace
