/*
 * Drives a list through the NativeListConfig callbacks that a native view would call, with the
 * headless tree standing in for that view. The fixture's driver reads plain vectors, and its cells
 * record each build and rebind, so tests can tell a new cell from a reused one. A test adjusts the
 * driver, calls configure, then calls config entries with display positions. Further tests cover
 * cell layout, release and destruction, and the last two follow visible range reports. Changes to
 * the vectors are seen at once, but callbacks added to the driver belong before configure.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/native_list.hpp>
#include <kuv/list/tree_ops.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>
#include <utility>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Entry = std::pair<std::string, std::uint64_t>;
using Built = std::vector<Entry>;

// A list whose rows are keys; every cell it builds holds one label 20 high
// and records what it was built for and pointed at.
class NativeListTest : public CoreTest {
protected:
    void SetUp() override {
        // Runs first because the list is created under the root that the base fixture provides.
        CoreTest::SetUp();
        list = create_child(root, "kuv.list", AnyValue{});
        with_tree([&](Tree& tree) {
            tree.set_event_handler(list, std::make_shared<const EventHandler>([this](const Event& event) {
                // Keeps other events out of the log, so tests can compare its size before and
                // after a report.
                if (event.get<ev::VisibleRangeChanged>() || event.get<ev::ListReloaded>()) events.push_back(event);
            }));
        });
        driver->row_count = [this] { return keys.size(); };
        driver->row_key = [this](std::uint64_t row) { return keys.at(row); };
        driver->row_builder = [this](std::uint64_t row, NodeId cell) { return content("row", row, cell); };
    }

    CellContent content(std::string what, std::uint64_t value, NodeId cell) {
        // Logged at build time, while the callback returned below logs rebinds separately.
        built.emplace_back(what, value);
        const NodeId label = create_child(cell, "kuv.label", AnyValue{});
        // A fixed natural size makes the cell frames in the layout test predictable.
        headless->set_natural_size(label, {100, 20});
        labels[cell] = label;
        // The owner's lifetime is tied to the cell, which the release tests check. The callback
        // copies what, because the parameter is gone by the time a rebind happens.
        return {create_owner(), std::make_shared<const CellRebind>(
                                    [this, what](std::uint64_t row) { rebound.emplace_back(what, row); })};
    }
    // The second callback gets the first row of a section, so a header is logged with that row and
    // not with its section id.
    void add_sections(std::vector<std::uint64_t> ids) {
        sections = std::move(ids);
        driver->sections = ListDriver::Sections{
            [this](std::uint64_t row) { return sections.at(row); },
            [this](std::uint64_t first, NodeId cell) { return content("header", first, cell); }};
    }
    void configure() { tree::list_configure(list, driver); }
    // Swaps in new rows and sections and tells the list what changed.
    void replace_rows(std::vector<std::uint64_t> new_keys, std::vector<std::uint64_t> new_sections) {
        // The old vectors are moved into locals because the diff below reads them through spans,
        // while the driver's callbacks already answer with the new rows.
        const std::vector<std::uint64_t> old_keys = std::exchange(keys, std::move(new_keys));
        const std::vector<std::uint64_t> old_sections = std::exchange(sections, std::move(new_sections));
        list_diff_and_apply(list, {old_keys, std::span<const std::uint64_t>(old_sections)},
                            {keys, std::span<const std::uint64_t>(sections)});
    }
    // Needs a live, configured list: list_sim gives null once a list is destroyed.
    HeadlessTree::ListSim& sim() { return *headless->list_sim(list); }
    NativeListConfig& config() { return sim().config; }
    std::vector<std::uint64_t> live_keys() {
        return with_tree([&](Tree& tree) { return tree.list_live_row_keys(list); });
    }

    NodeId list;
    // The configured list shares this object, so the flags and callbacks set by a test reach it
    // without a copy.
    std::shared_ptr<ListDriver> driver = std::make_shared<ListDriver>();
    std::vector<std::uint64_t> keys{10, 20, 30, 40, 50};
    std::vector<std::uint64_t> sections;
    // Pairs of what was built and its value: the row index for a row, the first row for a section
    // header and 0 for a decoration.
    Built built;
    Built rebound;
    std::unordered_map<NodeId, NodeId> labels;  // cell -> its content's label
    std::vector<Event> events;
};

// A config entry is an empty function when the driver lacks the matching feature, so the test
// compares the names of the entries that are set.
TEST_F(NativeListTest, EntriesFollowTheDriver) {
    struct Case {
        std::string name;
        std::function<void(ListDriver&)> adjust;
        std::vector<std::string> present;
    };
    const auto builder = [](NodeId) { return CellContent{}; };
    // The names stand in the same order as in found below, because the final comparison is by
    // sequence.
    const std::vector<std::string> always{"count", "entry_key", "build_cell", "build_cell_sized", "forget_cell_size",
                                          "release_cell", "store_cell_size", "cached_cell_size"};
    // Takes its argument by value, since it puts the common names in front and returns the result.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), always.begin(), always.end());
        return more;
    };
    const Case cases[] = {
        {"plain", [](ListDriver&) {}, always},
        {"reports", [](ListDriver& d) { d.report_visible_range = d.report_refresh = true; },
         with({"report_anchor", "report_visible_range", "request_refresh"})},
        {"header", [&](ListDriver& d) { d.header_builder = builder; }, with({"is_decoration"})},
        {"zero spacer", [](ListDriver& d) { d.leading_spacer.length = 0; }, always},
        {"guards",
         [](ListDriver& d) {
             d.reorder = ListDriver::Reorder{[](auto, auto) { return 0; }, [](auto, auto) {}};
             d.deletion = ListDriver::Deletion{[](auto) { return true; }, [](auto) {}};
             d.swipe = ListDriver::Swipe{[](auto, auto) { return std::vector<SwipeAction>{}; }, [](auto, auto, auto) {}};
         },
         with({"reorder_target", "reorder_move", "can_delete", "delete_row", "swipe_offer", "swipe_press"})},
        {"sectioned delete",
         [](ListDriver& d) {
             // Deletion is set, yet the expected names hold neither can_delete nor delete_row: a
             // sectioned list gets no native deletion.
             d.deletion = ListDriver::Deletion{[](auto) { return true; }, [](auto) {}};
             d.sections = ListDriver::Sections{[](auto) { return 0; }, {}};
         },
         with({"is_section_header"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so one case's changes do not carry over into the next.
        auto configured = std::make_shared<ListDriver>(*driver);
        c.adjust(*configured);
        tree::list_configure(list, configured);
        // Taken after list_configure, so that it shows the entries of this case's driver.
        const NativeListConfig& entries = config();
        const std::pair<std::string, bool> found[] = {
            {"count", bool(entries.count)},
            {"entry_key", bool(entries.entry_key)},
            {"build_cell", bool(entries.build_cell)},
            {"build_cell_sized", bool(entries.build_cell_sized)},
            {"forget_cell_size", bool(entries.forget_cell_size)},
            {"release_cell", bool(entries.release_cell)},
            {"store_cell_size", bool(entries.store_cell_size)},
            {"cached_cell_size", bool(entries.cached_cell_size)},
            {"report_anchor", bool(entries.report_anchor)},
            {"report_visible_range", bool(entries.report_visible_range)},
            {"request_refresh", bool(entries.request_refresh)},
            {"is_decoration", bool(entries.is_decoration)},
            {"is_section_header", bool(entries.is_section_header)},
            {"reorder_target", bool(entries.reorder_target)},
            {"reorder_move", bool(entries.reorder_move)},
            {"can_delete", bool(entries.can_delete)},
            {"delete_row", bool(entries.delete_row)},
            {"swipe_offer", bool(entries.swipe_offer)},
            {"swipe_press", bool(entries.swipe_press)},
        };
        std::vector<std::string> names;
        for (const auto& [name, is_present] : found)
            if (is_present) names.push_back(name);
        EXPECT_EQ(names, c.present);
    }
}

TEST_F(NativeListTest, AHeaderWithoutRowsIsNeverARow) {
    keys.clear();
    driver->header_builder = [this](NodeId cell) { return content("header", 0, cell); };
    // Both guards write down the rows they are asked about. It must stay empty, because position 0
    // is the header and the list has no rows.
    std::vector<std::uint64_t> guarded;
    driver->deletion = ListDriver::Deletion{[&](std::uint64_t row) {
                                                guarded.push_back(row);
                                                return true;
                                            },
                                            {}};
    driver->swipe = ListDriver::Swipe{[&](std::uint64_t row, SwipeEdge) {
                                          guarded.push_back(row);
                                          return std::vector<SwipeAction>{{"flag", {}}};
                                      },
                                      {}};
    configure();
    // The header keeps its entry without any rows, so position 0 is valid for the native side
    // although no row 0 exists.
    EXPECT_EQ(config().count(), 1u);
    EXPECT_TRUE(config().is_decoration(0));
    EXPECT_FALSE(config().is_decoration(1)) << "past the end";
    // The callback would return one action if it were called, so an empty offer shows that it was
    // skipped.
    EXPECT_THAT(config().swipe_offer(0, SwipeEdge::Leading), IsEmpty());
    EXPECT_FALSE(config().can_delete(0));
    EXPECT_THAT(guarded, IsEmpty());
    EXPECT_EQ(config().entry_key(0), decoration_identity(DecorationKind::Header));
}

TEST_F(NativeListTest, GuardsSeeRowIndicesBehindHeaders) {
    add_sections({1, 1, 2, 2, 2});  // display: H 10 20 H 30 40 50
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked, moved;
    // Captured by reference, so the guard's reply can be changed between the calls below.
    std::int64_t answer = 0;
    driver->reorder = ListDriver::Reorder{[&](std::uint64_t from, std::uint64_t to) {
                                              asked.emplace_back(from, to);
                                              return answer;
                                          },
                                          [&](std::uint64_t from, std::uint64_t to) { moved.emplace_back(from, to); }};
    std::vector<std::uint64_t> pressed;
    driver->swipe = ListDriver::Swipe{[](std::uint64_t row, SwipeEdge) {
                                          return std::vector<SwipeAction>{{"row" + std::to_string(row), {}}};
                                      },
                                      [&](std::uint64_t row, SwipeEdge, std::uint64_t) { pressed.push_back(row); }};
    configure();
    // Position 4 has two headers and two rows before it, so it is row 2, the key 30.
    EXPECT_EQ(config().swipe_offer(4, SwipeEdge::Trailing).at(0).id, "row2");
    EXPECT_THAT(config().swipe_offer(3, SwipeEdge::Trailing), IsEmpty()) << "a header";
    // Pressing on a header must not reach the driver. Position 6 is row 4, the one press expected.
    config().swipe_press(3, SwipeEdge::Leading, 0);
    config().swipe_press(6, SwipeEdge::Leading, 0);
    EXPECT_THAT(pressed, ElementsAre(4u));

    answer = 3;  // row 3 is display position 5, inside the section
    // Position 1 lies in the first section and is clamped to 4, so the guard is asked about rows 2
    // and 2. Its answer, row 3, goes back as position 5.
    EXPECT_EQ(config().reorder_target(4, 1), 5) << "the proposal is pulled to the section's first row";
    answer = 1;  // row 1 lies in the other section
    // Here the guard is asked about rows 2 and 4. Its answer, row 1, stands at position 2, outside
    // the dragged row's section at 4 to 6, so the move is refused.
    EXPECT_EQ(config().reorder_target(4, 6), -1);
    EXPECT_EQ(config().reorder_target(0, 2), -1) << "a header is not dragged";
    // Two questions for three calls: the header at position 0 is turned away before the guard is
    // asked.
    EXPECT_THAT(asked, ElementsAre(std::pair{2u, 2u}, std::pair{2u, 4u}));
    // The target is clamped for the move as well: position 5 is row 3, and position 0 becomes the
    // section's first row, 2.
    config().reorder_move(5, 0);
    EXPECT_THAT(moved, ElementsAre(std::pair{3u, 2u}));
}

TEST_F(NativeListTest, CellsAreBuiltMeasuredAndLaidOut) {
    configure();
    for (std::uint64_t position : {0u, 1u, 2u}) config().build_cell(position, widget());
    config().build_cell_sized(3, widget());
    EXPECT_EQ(built, (Built{{"row", 0}, {"row", 1}, {"row", 2}, {"row", 3}}));
    EXPECT_THAT(live_keys(), ElementsAre(10u, 20u, 30u, 40u));
    // Both ways of building measure the cell, so four keys are expected here.
    EXPECT_THAT(sim().measured_cells, ElementsAre(10u, 20u, 30u, 40u));
    EXPECT_THAT(sim().sized_cells, ElementsAre(40u)) << "only the sized builder hands the size back";

    // A row cell: insets 12 and 8 and at least 44 high, at the window's width.
    const auto& cell = sim().cells.at(20);
    EXPECT_EQ(headless->node(cell.node)->kind, "kuv.list_cell");
    // The label's 20 and 8 above and below make 36, which the minimum raises to 44.
    EXPECT_EQ(headless->node(cell.node)->frame, (Rect{0, 0, 800, 44}));
    // The label is centred in that height, (44 - 20) / 2 = 12, and its width is 800 less 12 on
    // both sides.
    EXPECT_EQ(headless->node(labels.at(cell.node))->frame, (Rect{12, 12, 776, 20}));
    EXPECT_EQ(config().cached_cell_size(20, 0), 44);
    // A size of 0 stands for no cached size.
    EXPECT_EQ(config().cached_cell_size(50, 0), 0) << "never built";

    // Storing a size lays the cell out again at the new width, while its height stays at the
    // minimum.
    config().store_cell_size(20, 300);
    EXPECT_EQ(headless->node(cell.node)->frame, (Rect{0, 0, 300, 44}));
    // Forgetting goes further than the cached number: the cell with key 20 is no longer live
    // afterwards.
    config().forget_cell_size(20);
    EXPECT_EQ(config().cached_cell_size(20, 0), 0);
    EXPECT_THAT(live_keys(), ElementsAre(10u, 30u, 40u));
}

TEST_F(NativeListTest, ShownAgainACellIsReboundNotRebuilt) {
    add_sections({1, 1, 2, 2, 2});
    driver->footer_builder = [this](NodeId cell) { return content("footer", 0, cell); };
    configure();  // display: H 10 20 H 30 40 50 F
    // Covers the kinds of entry in this display: positions 0 and 3 are section headers, 1 is row 0
    // and 7 is the footer.
    for (std::uint64_t position : {0u, 1u, 3u, 7u}) config().build_cell(position, widget());
    EXPECT_EQ(built, (Built{{"header", 0}, {"row", 0}, {"header", 2}, {"footer", 0}}));
    // The same positions a second time must reuse the cells, so the build log keeps its four
    // entries and the rebinds are logged instead.
    for (std::uint64_t position : {0u, 1u, 3u, 7u}) config().build_cell(position, widget());
    EXPECT_EQ(built.size(), 4u);
    EXPECT_EQ(rebound, (Built{{"header", 0}, {"row", 0}, {"header", 2}})) << "a decoration is not rebound";

    // After the rows change, the same identities are shown elsewhere.
    rebound.clear();
    // Key 5 goes in front, so key 10 moves from row 0 to 1 and the second section starts at row 3
    // instead of 2. The first header is rebound too, although it still starts at row 0.
    replace_rows({5, 10, 20, 30, 40, 50}, {1, 1, 1, 2, 2, 2});
    EXPECT_THAT(rebound, UnorderedElementsAre(Entry{"row", 1}, Entry{"header", 0}, Entry{"header", 3}));
    rebound.clear();
    // Cells are found by key and not by position, so the one built at position 1 is rebound here
    // with its new row.
    config().build_cell(2, widget());  // key 10 now stands at position 2
    EXPECT_EQ(rebound, (Built{{"row", 1}}));
    EXPECT_EQ(built.size(), 4u);
}

// The header pinned above the rows is a copy in a cell of its own: the
// header's row keeps its cell, and the copy follows its header.
TEST_F(NativeListTest, APinnedHeaderIsACellApartThatFollowsItsHeader) {
    add_sections({1, 1, 2, 2, 2});
    configure();  // display: H 10 20 H 30 40 50
    EXPECT_EQ(config().header_above(0), 0u);
    // Position 4 is the first row of the second section, whose header stands at 3. A header is its
    // own answer, as at 0.
    EXPECT_EQ(config().header_above(4), 3u);
    EXPECT_EQ(config().header_above(9), std::nullopt);

    config().build_cell(3, widget());
    // Uses the same position as the cell built above but needs a key of its own, or it would take
    // over that cell and rebind it.
    const CellKey pinned = config().build_pinned_header(3, widget());
    EXPECT_EQ(built, (Built{{"header", 2}, {"header", 2}})) << "built apart, not rebound";
    EXPECT_NE(pinned, config().entry_key(3));
    EXPECT_THAT(sim().sized_cells, ElementsAre(pinned)) << "sized, so its element identifiers stay parked";
    EXPECT_THROW(config().build_pinned_header(4, widget()), Panic) << "only a header is pinned";

    rebound.clear();
    // The second section now starts at row 3. The header's cell and the pinned one both have to
    // hear of it, hence two equal entries.
    replace_rows({5, 10, 20, 30, 40, 50}, {1, 1, 1, 2, 2, 2});
    EXPECT_THAT(rebound, UnorderedElementsAre(Entry{"header", 3}, Entry{"header", 3})) << "the row and its copy";
}

TEST_F(NativeListTest, ACellReleasedWhileTheTreeIsInUseGoesAfterwards) {
    configure();
    config().build_cell(0, widget());
    // Copied, because the map entry is gone by the time the node and the owner are checked.
    const auto cell = sim().cells.at(10);
    // Holds the tree while the cell is released. The release waits until this access ends, so the
    // cell must still be there inside and be gone right after.
    with_tree([&](Tree&) {
        config().release_cell(10);
        EXPECT_TRUE(sim().cells.contains(10)) << "the tree is in use";
    });
    EXPECT_FALSE(sim().cells.contains(10));
    EXPECT_EQ(headless->node(cell.node), nullptr);
    // Releasing a cell disposes its owner as well as its node.
    EXPECT_FALSE(owner_is_alive(cell.owner));
}

TEST_F(NativeListTest, DestroyingTheListReleasesItsCells) {
    // Gives the list an owner of its own, so it can be destroyed while the fixture's root lives
    // on.
    const Owner list_owner = create_owner();
    const NodeId doomed = with_owner(list_owner, [&] { return create_child(root, "kuv.list", AnyValue{}); });
    tree::list_configure(doomed, driver);
    headless->list_sim(doomed)->config.build_cell(0, widget());
    // A copy again, since the list's simulated state disappears together with the list.
    const auto cell = headless->list_sim(doomed)->cells.at(10);
    // The owner is disposed first and the node detached afterwards; the checks below hold once
    // both are done.
    dispose_owner(list_owner);
    with_tree([&](Tree& tree) { tree.detach(doomed); });
    EXPECT_EQ(headless->list_sim(doomed), nullptr);
    EXPECT_EQ(headless->node(cell.node), nullptr);
    EXPECT_FALSE(owner_is_alive(cell.owner));
    EXPECT_EQ(list_registry::get(doomed), nullptr);
}

TEST_F(NativeListTest, NoCellsWithoutAConfiguredList) {
    configure();
    // A copy of the entries, called further down to show that they still work.
    const NativeListConfig entries = config();
    const NodeId other = create_child(root, "kuv.list", AnyValue{});
    auto other_driver = std::make_shared<ListDriver>(*driver);
    // Makes the config without list_configure, so the tree knows no list at this node and the call
    // must build nothing.
    ListDriver::native_config(other, other_driver, nullptr).build_cell(0, widget());
    EXPECT_THAT(built, IsEmpty());
    // The same call for the configured list does build, so the empty log above comes from the
    // missing configuration and not from the driver.
    entries.build_cell(0, widget());
    EXPECT_EQ(built.size(), 1u);
}

// The native list scrolls: cells leave and enter, and it reports what it shows.
class VisibleRangeTest : public NativeListTest {
protected:
    void scroll_to(std::uint64_t first, std::uint64_t last, double real = 0.5) {
        // live_keys returns its own vector, so releasing cells inside the loop does not disturb
        // it.
        for (std::uint64_t key : live_keys()) {
            bool keep = false;
            // Both bounds are inclusive. A live cell is kept if its key belongs to an entry in the
            // new range, wherever it stood before.
            for (std::uint64_t p = first; p <= last; ++p) keep = keep || config().entry_key(p) == key;
            if (!keep) config().release_cell(key);
        }
        // Entries that were already live are bound again as well. The report comes last, when the
        // cells match the range it names.
        for (std::uint64_t p = first; p <= last; ++p) config().build_cell(p, widget());
        config().report_visible_range(first, last, real);
    }
    // Valid just after a range report: it dereferences the newest event, which must exist and be
    // of this type.
    ev::VisibleRangeChanged last_event() { return *events.back().get<ev::VisibleRangeChanged>(); }
};

TEST_F(VisibleRangeTest, ReportsFollowWhatIsBound) {
    // Set before configure, because the report entries are left out of the config without these
    // flags.
    driver->report_visible_range = driver->report_refresh = true;
    configure();
    scroll_to(0, 1);
    EXPECT_THAT(live_keys(), ElementsAre(10u, 20u));
    // Positions 0 and 1 inclusive become the half-open row range 0 to 2. The leading 1 marks a
    // range, where an anchor has 0.
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.5, 0, 2}));
    scroll_to(2, 4);
    EXPECT_THAT(live_keys(), ElementsAre(30u, 40u, 50u));
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.5, 2, 5}));

    const auto posted = events.size();
    config().report_visible_range(2, 4, 0.5);
    EXPECT_EQ(events.size(), posted) << "nothing new to tell";
    config().report_visible_range(2, 4, 0.25);
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.25, 2, 5}));
    // Posts the reload event and forgets the last report, so the equal report that follows is told
    // again.
    config().request_refresh();
    ASSERT_TRUE(events.back().get<ev::ListReloaded>());
    config().report_visible_range(2, 4, 0.25);
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.25, 2, 5})) << "posted again after a refresh";

    // Position 9 lies past the five rows, so the end becomes 5, and a negative real is raised to
    // 0.
    config().report_visible_range(3, 9, -2);
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0, 3, 5})) << "clamped to the rows";
    // The event holds the position's row as 1 to 2 and the last argument as its real; the 7 in the
    // middle does not appear in it.
    config().report_anchor(1, 7, 3);
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{0, 3, 1, 2}));
    const auto anchored = events.size();
    config().report_anchor(1, 0, 9);
    EXPECT_EQ(events.size(), anchored) << "a single row's real is not compared";
    // Row 1 is still the anchor, but the state also remembers the count, so going from 5 rows to 6
    // is enough for an event.
    keys.push_back(60);
    config().report_anchor(1, 0, 9);
    EXPECT_EQ(events.size(), anchored + 1) << "the row count changed";
}

TEST_F(VisibleRangeTest, PositionsBecomeRowsThroughTheDisplayIndex) {
    driver->report_visible_range = true;
    driver->header_builder = [this](NodeId cell) { return content("header", 0, cell); };
    driver->leading_spacer.length = 8;
    configure();  // display: spacer, header, 10 20 30 40 50
    // Shows the spacer and the header. No row comes before position 0 or position 2, so the range
    // is empty at 0.
    scroll_to(0, 1);
    EXPECT_EQ(last_event().first, last_event().end) << "only decorations are shown";
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.5, 0, 0}));
    // Shows the header and rows 0 and 1, so the spacer's cell is released while the header's stays
    // live under its decoration identity.
    scroll_to(1, 3);
    EXPECT_THAT(live_keys(), ElementsAre(10u, 20u, decoration_identity(DecorationKind::Header)));
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{1, 0.5, 0, 2}));
    // Two decorations come first, so position 4 is row 2.
    config().report_anchor(4, 0, 1);
    EXPECT_EQ(last_event(), (ev::VisibleRangeChanged{0, 1, 2, 3}));
}

} // namespace
} // namespace kuv::testing
