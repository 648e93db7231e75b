/*
 * Checks how decorations, section headers and rows share one display order, and how positions in
 * it map to row indices and back. The first tests call build_display and the identity functions
 * directly. The fixture tests attach a ListRows to the root node and query it, or let
 * translate_list_event find it through the registry. The last test shifts row splices into display
 * positions. Rows supplies the drivers for the fixture, and since its callbacks read live vectors,
 * a test can change the data under an attached index.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/list_rows.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace kuv::testing {
namespace {

using E = DisplayEntry;
constexpr auto Row = EntryKind::Row;
constexpr auto Header = EntryKind::SectionHeader;
constexpr auto Deco = EntryKind::Decoration;

// The kind sits in the second field and the value stays 0; for rows and section headers it is the
// value that carries a row index.
E decoration(DecorationKind kind) { return {Deco, static_cast<std::uint8_t>(kind), 0}; }

// A sectioned list driven by plain vectors a test can change.
struct Rows {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sections;

    // The callbacks capture this, so the Rows object must outlive the driver. They read the
    // vectors at call time, and at() throws if a test lets keys and sections get out of step.
    std::shared_ptr<ListDriver> driver(bool sectioned) {
        auto driver = std::make_shared<ListDriver>();
        driver->row_count = [this] { return keys.size(); };
        driver->row_key = [this](std::uint64_t row) { return keys.at(row); };
        // The header builder is left empty, since these tests look at positions and build no
        // cells.
        if (sectioned) driver->sections = ListDriver::Sections{[this](std::uint64_t row) { return sections.at(row); }, {}};
        return driver;
    }
};

TEST(BuildDisplay, DecorationsAroundNoRowsAndOneRow) {
    const DecorationFlags flags{true, true, true, true};
    EXPECT_EQ(build_display(0, {}, flags).entries,
              (std::vector{decoration(DecorationKind::LeadingSpacer), decoration(DecorationKind::Header),
                           decoration(DecorationKind::Footer), decoration(DecorationKind::TrailingSpacer)}))
        << "the empty view stands beside the list, in no entry";
    // Just the header flag is set, which pushes row 0 from position 0 to position 1.
    const Display one = build_display(1, {}, {false, true, false, false});
    EXPECT_EQ(one.entries, (std::vector{decoration(DecorationKind::Header), E{Row, 0, 0}}));
    EXPECT_EQ(one.row_positions, (std::vector<std::uint64_t>{1}));
}

TEST(BuildDisplay, SpacerFlagsNeedALengthAboveZero) {
    ListDriver driver;
    driver.leading_spacer.length = 0;
    // A fraction of a unit is enough to give the spacer an entry.
    driver.trailing_spacer.length = 0.5;
    const DecorationFlags flags = DecorationFlags::of(driver);
    EXPECT_FALSE(flags.leading_spacer);
    EXPECT_TRUE(flags.trailing_spacer);
}

TEST(BuildDisplay, SectionRunsGetHeadersWhereTheIdChanges) {
    // The id A comes back after B, so it forms two separate runs.
    const std::vector<std::uint64_t> sections{'A', 'A', 'B', 'A'};
    const Display display = build_display(4, [&](std::uint64_t row) { return sections[row]; }, {});
    // A header entry carries the first row of its run, here 0, 2 and 3. Headers take up positions
    // as well, so row 2 stands at 4, behind two headers and two rows.
    EXPECT_EQ(display.entries, (std::vector{E{Header, 0, 0}, E{Row, 0, 0}, E{Row, 0, 1}, E{Header, 0, 2},
                                            E{Row, 0, 2}, E{Header, 0, 3}, E{Row, 0, 3}}));
    EXPECT_EQ(display.row_positions, (std::vector<std::uint64_t>{1, 2, 4, 6}));
    ASSERT_EQ(display.headers.size(), 3u);
    EXPECT_EQ(display.headers[0].identity, section_run_identity('A', 0));
    EXPECT_EQ(display.headers[1].identity, section_run_identity('B', 0));
    // The second argument counts earlier runs with the same id, which keeps the two runs of A
    // apart.
    EXPECT_EQ(display.headers[2].identity, section_run_identity('A', 1));
    EXPECT_NE(display.headers[0].identity, display.headers[2].identity);

    // A row appended at the end must not change the identity of an earlier run, or its header
    // would be taken for a new one.
    const std::vector<std::uint64_t> longer{'A', 'A', 'B', 'A', 'C'};
    const Display grown = build_display(5, [&](std::uint64_t row) { return longer[row]; }, {});
    EXPECT_EQ(grown.headers[0].identity, display.headers[0].identity);
}

// Pins the identities to literal values, so a change to the formulas shows up here even if all
// callers still agree with each other.
TEST(EntryIdentity, FixedFormulas) {
    EXPECT_EQ(decoration_identity(DecorationKind::LeadingSpacer), 0x5DA75C0FF5E70001ull);
    EXPECT_EQ(decoration_identity(DecorationKind::TrailingSpacer), 0x5DA75C0FF5E70005ull);
    EXPECT_EQ(section_run_identity(0, 0), 0xD1B54A32D192ED03ull);
    // For the first run, id 1 differs from id 0 in bit 29 alone.
    EXPECT_EQ(section_run_identity(1, 0), (std::uint64_t{1} << 29) ^ 0xD1B54A32D192ED03ull);
}

class ListRowsTest : public CoreTest {
protected:
    Rows data;
};

TEST_F(ListRowsTest, QueriesOfASectionedListWithDecorations) {
    data.keys = {10, 11, 12, 13};
    data.sections = {1, 1, 2, 2};
    auto driver = data.driver(true);
    driver->header_builder = [](NodeId) { return CellContent{}; };
    driver->footer_builder = [](NodeId) { return CellContent{}; };
    const auto rows = ListRows::attach(root, driver);
    // Header, [S1], 10, 11, [S2], 12, 13, Footer
    EXPECT_EQ(rows->len(), 8u);
    // Row 2 has the decoration header, S1, rows 0 and 1, and S2 before it, so it stands at 5. Row
    // 4 does not exist and gives no position.
    EXPECT_EQ(rows->display_position(2), 5u);
    EXPECT_EQ(rows->display_position(4), std::nullopt);
    EXPECT_EQ(rows->decoration_position(DecorationKind::Footer), 7u);
    EXPECT_EQ(rows->decoration_position(DecorationKind::Empty), std::nullopt);
    EXPECT_EQ(rows->header_identity(4), section_run_identity(2, 0));
    EXPECT_EQ(rows->header_identity(5), std::nullopt);
    // A position past the end is a valid question and yields the PastEnd kind.
    EXPECT_EQ(rows->entry_at(99).kind, EntryKind::PastEnd);
    EXPECT_EQ(rows->rows_start(), 2u);
    // The three numbers are the first and last row position of the section and the offset from
    // position to row: position 2 less 2 is row 0. In the second section, position 6 less 3 is row
    // 3.
    EXPECT_EQ(rows->section_range(2), (SectionRange{2, 3, 2}));
    EXPECT_EQ(rows->section_range(6), (SectionRange{5, 6, 3}));
    EXPECT_EQ(rows->section_range(1), std::nullopt) << "a header has no range";
    EXPECT_EQ(rows->section_range(7), std::nullopt) << "a decoration has no range";
    EXPECT_EQ(list_registry::get(root), rows);

    // A header counts as its own header above. The footer at 7 gets none, although a section ends
    // right before it.
    const struct {
        std::uint64_t position;
        std::optional<std::uint64_t> header;
    } above[] = {{0, std::nullopt}, {1, 1}, {3, 1}, {4, 4}, {6, 4}, {7, std::nullopt}, {99, std::nullopt}};
    for (const auto& [position, header] : above) {
        SCOPED_TRACE(position);
        EXPECT_EQ(rows->header_above(position), header) << "decorations and positions past the end have none";
    }
}

// The fixture's keys are empty here, so the display holds decorations alone and rows_start tells
// where a first row would go: after the header and before the footer.
TEST_F(ListRowsTest, RowsStartWithoutRows) {
    auto driver = data.driver(false);
    driver->footer_builder = [](NodeId) { return CellContent{}; };
    driver->header_builder = [](NodeId) { return CellContent{}; };
    EXPECT_EQ(ListRows::attach(root, driver)->rows_start(), 1u);
    // Changing the shared driver is followed by a new attach, so the answer comes from an index
    // made for the new decorations. The header is now the sole entry.
    driver->footer_builder = nullptr;
    EXPECT_EQ(ListRows::attach(root, driver)->rows_start(), 1u) << "the number of entries";
}

// A list without sections answers from its row count; every answer is the
// one its built display gives, for each set of decorations and a few counts.
TEST_F(ListRowsTest, AnUnsectionedListAnswersAsItsBuiltDisplayDoes) {
    constexpr DecorationKind kinds[] = {DecorationKind::LeadingSpacer, DecorationKind::Header, DecorationKind::Empty,
                                        DecorationKind::Footer, DecorationKind::TrailingSpacer};
    // Each of the five low bits switches one decoration, which gives 32 combinations; mask 10, for
    // instance, sets the header and the footer.
    for (unsigned mask = 0; mask < 32; ++mask) {
        auto driver = data.driver(false);
        const auto cell = [](NodeId) { return CellContent{}; };
        driver->leading_spacer.length = mask & 1 ? 8 : 0;
        if (mask & 2) driver->header_builder = cell;
        if (mask & 4) driver->empty_builder = cell;
        if (mask & 8) driver->footer_builder = cell;
        driver->trailing_spacer.length = mask & 16 ? 8 : 0;
        for (std::uint64_t count = 0; count < 4; ++count) {
            SCOPED_TRACE("decorations " + std::to_string(mask) + ", rows " + std::to_string(count));
            // The repeated key does no harm, because the expected display is built from the count
            // alone.
            data.keys.assign(count, 5);
            const Display built = build_display(count, {}, DecorationFlags::of(*driver));
            const auto rows = ListRows::attach(root, driver);
            ASSERT_EQ(rows->len(), built.entries.size());
            // The loop runs one step past the last entry, where a default DisplayEntry is
            // expected.
            for (std::uint64_t position = 0; position <= built.entries.size(); ++position) {
                const DisplayEntry expected = position < built.entries.size() ? built.entries[position] : DisplayEntry{};
                EXPECT_EQ(rows->entry_at(position), expected);
                // Counts the rows strictly before the position, so a row does not count itself.
                const auto before = std::ranges::count_if(built.row_positions, [&](std::uint64_t at) { return at < position; });
                EXPECT_EQ(rows->rows_before(position), static_cast<std::uint64_t>(before));
                // Without sections the rows form one range, and its offset is the number of
                // entries before them. A header and three rows give first 1, last 3 and offset 1.
                const std::optional<SectionRange> range =
                    expected.kind == Row ? std::optional(SectionRange{built.row_positions.front(), built.row_positions.back(),
                                                                      position - expected.value})
                                         : std::nullopt;
                EXPECT_EQ(rows->section_range(position), range);
                EXPECT_EQ(rows->header_above(position), std::nullopt);
            }
            // The last step asks for a row equal to the count, which must have no position.
            for (std::uint64_t row = 0; row <= count; ++row)
                EXPECT_EQ(rows->display_position(row),
                          row < count ? std::optional(built.row_positions[row]) : std::nullopt);
            // Asks for the kinds that are switched off as well, and for Empty, whose builder adds
            // no entry to the display.
            for (const DecorationKind kind : kinds) {
                const auto found = std::ranges::find(built.entries, decoration(kind));
                EXPECT_EQ(rows->decoration_position(kind),
                          found == built.entries.end() ? std::nullopt
                                                       : std::optional<std::uint64_t>(found - built.entries.begin()));
            }
        }
    }
}

TEST_F(ListRowsTest, SectionChangesWaitForDirtyButCountChangesDoNot) {
    data.keys = {1, 2};
    data.sections = {7, 7};
    const auto rows = ListRows::attach(root, data.driver(true));
    EXPECT_EQ(rows->len(), 3u);
    // The row count still matches, so the index keeps its old answer of one header and two rows
    // until set_dirty.
    data.sections = {7, 8};
    EXPECT_EQ(rows->len(), 3u);
    rows->set_dirty();
    EXPECT_EQ(rows->len(), 4u);
    // No set_dirty follows here: the changed count is enough to rebuild. The display becomes S7,
    // 1, S8, 2, 3, so five entries.
    data.keys.push_back(3);
    data.sections.push_back(8);
    EXPECT_EQ(rows->len(), 5u);
}

TEST_F(ListRowsTest, RegistryHoldsOnlyLiveIndexes) {
    auto rows = ListRows::attach(root, data.driver(false));
    // Gives up the test's share of the index; the registry must not keep it alive by itself.
    rows.reset();
    EXPECT_EQ(list_registry::get(root), nullptr);
}

TEST_F(ListRowsTest, NativeValuesAreTranslatedToRows) {
    data.keys = {1, 2, 3};
    data.sections = {7, 7, 8};
    // [S7], 1, 2, [S8], 3
    const auto rows = ListRows::attach(root, data.driver(true));
    struct Case {
        Event native;
        std::optional<Event> posted;
    };
    // Position 4 is row 2, and position 3 is the second header, so that event is dropped. In the
    // multiple selection, 0 is a header and 9 lies past the end, so just positions 2 and 4 remain,
    // as rows 1 and 2.
    const std::vector<Case> cases{
        {ev::Selected{4}, ev::Selected{2}},
        {ev::Selected{3}, std::nullopt},
        {ev::Selected{-1}, ev::Selected{-1}},
        {ev::RowActivated{1}, ev::RowActivated{0}},
        {ev::RowActivated{9}, std::nullopt},
        {ev::SelectionChanged{{0, 2, 4, 9}}, ev::SelectionChanged{{1, 2}}},
        {ev::Clicked{}, ev::Clicked{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.code());
        EXPECT_EQ(translate_list_event(root, c.native), c.posted);
    }
    // This node has no ListRows attached, so position 3 must come back as it is, though the root
    // would drop it.
    const NodeId other = create_child(root, "kuv.list", AnyValue{});
    EXPECT_EQ(translate_list_event(other, ev::Selected{3}), Event(ev::Selected{3})) << "no display index";
}

// Row splices move past the entries before the first row; a list whose
// display they cannot describe gets none and reloads.
TEST(DisplaySplicesOfRows, MovePastTheLeadingEntriesOrGiveNone) {
    using Splices = std::vector<Splice>;
    // Given in row indices. A leading header adds 1 to the insert's position but leaves its last
    // number alone, whereas both numbers of the move are shifted.
    const Splices told{{SpliceKind::Insert, 0, 0}, {SpliceKind::Move, 1, 2}};
    const auto none = [](NodeId) { return CellContent{}; };
    // An empty shown means that no display splices can be given. The set_up functions change a
    // plain driver without sections or decorations.
    const struct {
        const char* name;
        std::function<void(ListDriver&)> set_up;
        std::uint64_t rows;
        bool indexed;
        std::optional<Splices> shown;
    } cases[] = {
        {"no display index: the positions are the rows'", {}, 3, false, told},
        {"no leading entries", {}, 3, true, told},
        {"a header before the rows", [&](ListDriver& d) { d.header_builder = none; }, 3, true,
         Splices{{SpliceKind::Insert, 1, 0}, {SpliceKind::Move, 2, 3}}},
        {"sections", [](ListDriver& d) { d.sections = ListDriver::Sections{[](std::uint64_t) { return 0; }, {}}; }, 3,
         true, std::nullopt},
        {"the first row comes: the empty view stands beside the rows", [&](ListDriver& d) { d.empty_builder = none; }, 1,
         true, told},
        {"rows before and after an empty view", [&](ListDriver& d) { d.empty_builder = none; }, 3, true, told},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto driver = std::make_shared<ListDriver>();
        // Copies the count into the callback, so the driver does not depend on the loop variable.
        driver->row_count = [rows = c.rows] { return rows; };
        driver->row_key = [](std::uint64_t row) { return row + 1; };
        // Calling an empty std::function would throw, and the cases that keep the plain driver
        // leave it empty.
        if (c.set_up) c.set_up(*driver);
        // Built directly and not attached, so this test needs neither a tree nor the registry.
        ListRows rows(driver);
        const auto shown = display_splices(*driver, c.indexed ? &rows : nullptr, RowSplices{told});
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (shown) {
            EXPECT_EQ(*shown, DisplaySplices{*c.shown});
        }
    }
}

} // namespace
} // namespace kuv::testing
