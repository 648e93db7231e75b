// A change to a few rows of a long list reaches only the cells of those rows:
// the framework points only the cells of changed rows at their rows again,
// and the splices, or a reload, leave every bound cell showing its own row.
#include "native_list_fixture.hpp"

#include <kuv/list/list_ops.hpp>

#include <map>
#include <unordered_map>

namespace kuv::gtk::testing {
namespace {

class NativeListRebind : public NativeListTest {
protected:
    // The source's driver, counting how often a built cell is pointed at a row.
    std::shared_ptr<ListDriver> counting_driver() {
        auto driver = source.driver();
        driver->row_builder = [build = driver->row_builder, rebinds = rebinds](std::uint64_t row, NodeId cell) {
            CellContent content = build(row, cell);
            content.rebind = std::make_shared<const CellRebind>([inner = content.rebind, rebinds](std::uint64_t value) {
                ++*rebinds;
                (*inner)(value);
            });
            return content;
        };
        return driver;
    }

    KeyedList source{2000};
    std::shared_ptr<int> rebinds = std::make_shared<int>(0);
};

// How a case's change reaches the list.
enum class Sent : std::uint8_t { AsSplices, AsReload };

TEST_F(NativeListRebind, AOneRowChangeRebindsOnlyTheCellsOfChangedRows) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint64_t>&)> edit;
        std::vector<std::uint64_t> changed;  // keys whose content changed
        // None: GTK binds the cells of the rows that shifted again by itself.
        std::optional<int> rebinds;
        Sent sent = Sent::AsSplices;
    };
    const std::vector<Case> cases{
        {"a row changed in place", [](auto&) {}, {6}, 1},
        {"a row moved up",
         [](auto& keys) {
             const std::uint64_t moved = keys[12];
             keys.erase(keys.begin() + 12);
             keys.insert(keys.begin() + 2, moved);
         },
         {},
         std::nullopt},
        {"a row removed", [](auto& keys) { keys.erase(keys.begin() + 4); }, {}, std::nullopt},
        {"two rows changed in place", [](auto&) {}, {3, 9}, 2},
        {"a reload with a row changed in place", [](auto&) {}, {6}, 1, Sent::AsReload},
        {"a reload that replaces the rows far below",
         [](auto& keys) {
             for (std::size_t row = 1000; row < keys.size(); ++row) keys[row] = 100000 + row;
         },
         {},
         0,
         Sent::AsReload},
        {"a reload that takes out a shown row", [](auto& keys) { keys.erase(keys.begin() + 3); }, {}, std::nullopt, Sent::AsReload},
    };
    const NodeId list = show_list(source, {}, counting_driver());
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(run_until([&] { return snapshot().bound.size() > 12; }));
        *rebinds = 0;
        const std::vector<std::uint64_t> old_keys = source.keys();
        change.edit(source.unsent_keys());
        if (change.sent == Sent::AsReload) list_reload_rows(list, ChangedRows::only(change.changed));
        else
            list_diff_and_apply(list, RowSet{old_keys, std::nullopt}, RowSet{source.keys(), std::nullopt},
                                ChangedRows::only(change.changed));
        settle(source);
        if (change.rebinds) {
            EXPECT_EQ(*rebinds, *change.rebinds);
        }
    }
}

// How often GTK laid out each row cell while counting: the cells' class runs
// its own allocation after counting.
class CellAllocations {
public:
    explicit CellAllocations(GtkWidget* any_cell) : m_class(GTK_WIDGET_GET_CLASS(any_cell)), m_own(m_class->size_allocate) {
        s_counts.clear();
        s_own = m_own;
        m_class->size_allocate = counted;
    }
    ~CellAllocations() { m_class->size_allocate = m_own; }
    CellAllocations(const CellAllocations&) = delete;
    CellAllocations& operator=(const CellAllocations&) = delete;

    void reset() { s_counts.clear(); }
    int of(GtkWidget* cell) const { return s_counts.contains(cell) ? s_counts.at(cell) : 0; }

private:
    static void counted(GtkWidget* cell, int width, int height, int baseline) {
        ++s_counts[cell];
        s_own(cell, width, height, baseline);
    }

    GtkWidgetClass* m_class;
    void (*m_own)(GtkWidget*, int, int, int);
    static inline void (*s_own)(GtkWidget*, int, int, int) = nullptr;
    static inline std::unordered_map<GtkWidget*, int> s_counts;
};

// GTK binds a cell again whenever its position or selection changes, also
// when it goes on showing the same row: such a cell keeps its content and
// layout (the content only learns the row's new position), and every cell
// still shows its own row.
TEST_F(NativeListRebind, ACellBoundAgainToItsOwnRowKeepsItsContentAndLayout) {
    struct Case {
        const char* name;
        std::function<void(NodeId list)> change;
        bool rows_move = true;
    };
    const std::vector<Case> cases{
        {"rows join above the shown ones",
         [&](NodeId list) {
             source.change(list, [&](std::vector<std::uint64_t>& keys) {
                 keys.insert(keys.begin(), {source.new_key(), source.new_key()});
             });
         }},
        {"a row above the others leaves",
         [&](NodeId list) { source.change(list, [](std::vector<std::uint64_t>& keys) { keys.erase(keys.begin()); }); }},
        {"a row is selected", [](NodeId list) { kuv::tree::list_select_row(list, 3); }, false},
        {"the selection moves to another row", [](NodeId list) { kuv::tree::list_select_row(list, 5); }, false},
    };
    ListProps props;
    props.selectable = true;
    const NodeId list = show_list(source, props, counting_driver());
    ASSERT_TRUE(run_until([&] { return snapshot().bound.size() > 12; }));
    CellAllocations allocations(snapshot().bound.front().cell);
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        settle(source);
        run_for(std::chrono::milliseconds(50));
        std::unordered_map<GtkWidget*, std::string> shown_before;
        for (const lists::ShownRow& row : snapshot().bound)
            if (const auto text = cell_text(row.cell)) shown_before.emplace(row.cell, *text);
        ASSERT_FALSE(shown_before.empty());
        *rebinds = 0;
        allocations.reset();
        step.change(list);
        settle(source);
        run_for(std::chrono::milliseconds(50));
        if (!step.rows_move) {
            EXPECT_EQ(*rebinds, 0) << "cells whose rows stayed in place were pointed at them again";
        }
        int kept = 0;
        for (const lists::ShownRow& row : snapshot().bound) {
            const auto text = cell_text(row.cell);
            if (!text) continue;
            EXPECT_EQ(*text, KeyedList::row_text(source.keys().at(row.position))) << "at row " << row.position;
            const auto before = shown_before.find(row.cell);
            if (before == shown_before.end() || before->second != *text) continue;
            ++kept;
            EXPECT_EQ(allocations.of(row.cell), 0) << "the cell of " << *text << " was laid out again";
        }
        EXPECT_GT(kept, 10) << "cells kept their rows";
    }
}

// Rows join above, among and below the rows in view in one frame, as when
// stored items join a list at their sorted places: several splices, each of
// which makes GTK bind the cells of the rows below it again. Every cell
// shows its own row, the rows that joined near the view get content, and
// the row at the top of the view stays there.
TEST_F(NativeListRebind, RowsJoiningAroundTheShownOnesKeepTheViewAndGetContent) {
    const NodeId list = show_list(source);
    lists::scroll_to_row(outer, 30, lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return row_in_view(30) && !row_in_view(29); })) << "row 30 came to the top";
    settle(source);
    const std::uint64_t top_key = source.keys()[30];
    source.change(list, [](std::vector<std::uint64_t>& keys) {
        for (const std::size_t at : {45, 38, 33, 12, 0}) keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), 90000 + at);
    });
    settle(source);
    const auto position_of = [&](std::uint64_t key) {
        return std::ranges::find(source.keys(), key) - source.keys().begin();
    };
    const auto top = static_cast<std::uint64_t>(position_of(top_key));
    EXPECT_TRUE(row_in_view(top) && !row_in_view(top - 1)) << "the row at the top moved";
    for (const std::uint64_t joined : {90033u, 90038u, 90045u}) {
        SCOPED_TRACE(joined);
        const auto position = static_cast<std::uint64_t>(position_of(joined));
        EXPECT_TRUE(run_until([&] {
            const auto shown = snapshot();
            const auto row = std::ranges::find(shown.bound, position, &lists::ShownRow::position);
            return row != shown.bound.end() && cell_text(row->cell) == KeyedList::row_text(joined);
        })) << "a row that joined near the view shows its content";
    }
}

// GTK binds again the cells below each splice of a frame, when the rows
// have the positions of after the last one: a cell bound in between would
// get the content of a row it does not keep. Each row's content is built,
// or pointed at its row, at most once by the frame.
TEST_F(NativeListRebind, RowsJoiningAtManyPlacesInOneFrameGetTheirContentOnce) {
    auto driver = source.driver();
    const auto calls = std::make_shared<std::map<std::uint64_t, int>>();
    driver->row_builder = [build = driver->row_builder, calls, keys = &source](std::uint64_t row, NodeId cell) {
        ++(*calls)[keys->keys().at(row)];
        CellContent content = build(row, cell);
        content.rebind = std::make_shared<const CellRebind>([inner = content.rebind, calls, keys](std::uint64_t value) {
            if (value < keys->keys().size()) ++(*calls)[keys->keys()[value]];
            (*inner)(value);
        });
        return content;
    };
    const NodeId list = show_list(source, {}, driver);
    lists::scroll_to_row(outer, 30, lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return row_in_view(30) && !row_in_view(29); })) << "row 30 came to the top";
    settle(source);
    calls->clear();
    const std::vector<std::uint64_t> old_keys = source.keys();
    for (const std::size_t at : {60, 52, 47, 41, 36, 31, 12, 0})
        source.unsent_keys().insert(source.unsent_keys().begin() + static_cast<std::ptrdiff_t>(at), 90000 + at);
    list_diff_and_apply(list, RowSet{old_keys, std::nullopt}, RowSet{source.keys(), std::nullopt}, ChangedRows::only({}));
    settle(source);
    EXPECT_FALSE(calls->empty()) << "rows that joined in view got content";
    for (const auto& [key, count] : *calls) {
        SCOPED_TRACE(key);
        EXPECT_EQ(count, 1);
    }
}

} // namespace
} // namespace kuv::gtk::testing
