/*
 * Drives a List through the headless tree's simulated native list and checks that what the native
 * side shows, selects and scrolls to agrees with the source signal. A test sets the signal or
 * calls the native callbacks, drains the main loop so that effects and posted jobs run, then
 * compares identities, titles or recorded operations. Cells exist only once something binds them,
 * so show_all or show_first has to come before cell text can be read. The random tests edit a
 * plain vector and publish it whole, while the guard tests play the native side's own edits first.
 */
#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/accessor.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>
#include <glib.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Item {
    std::string id;
    std::string title;
    friend bool operator==(const Item&, const Item&) = default;
};

using TaskList = List<Item, std::string>;

std::vector<Item> items_of(std::initializer_list<const char*> ids) {
    std::vector<Item> items;
    for (const char* id : ids) items.push_back({id, std::string("title ") + id});
    return items;
}

// One to four inserts, deletes, moves and retitles at random places.
struct RandomEdits {
    // The seed is fixed so that a failing round comes up again on the next run. The engine's
    // numbers are set by the standard but the distribution's are not, so another standard library
    // may make other edits from the same seed.
    std::mt19937 random{20261214};

    // Gives 0 to bound - 1. The bound must be at least 1, since bound - 1 would wrap around for 0
    // and the index would leave the vector.
    std::size_t pick(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }
    // Edits model in place and takes new ids from next_id, which only grows, so a deleted id does
    // not come back as another row. on_remove sees a deleted item before it is erased, while the
    // reference is still good. Later edits work on the result of earlier ones, so one call can
    // insert an item and delete it again.
    void apply(std::vector<Item>& model, int& next_id, const std::function<void(const Item&)>& on_remove) {
        const std::size_t edits = 1 + pick(4);
        for (std::size_t edit = 0; edit < edits; ++edit) {
            // Below three rows only inserts happen. A delete therefore starts from three rows or
            // more and leaves at least two, so these edits do not empty a list and pick does not
            // get a bound of 0.
            const std::size_t kind = model.size() < 3 ? 0 : pick(4);
            if (kind == 0) {
                const std::string id = "i" + std::to_string(next_id++);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(pick(model.size() + 1)), {id, "t" + id});
            } else if (kind == 1) {
                const auto at = model.begin() + static_cast<std::ptrdiff_t>(pick(model.size()));
                on_remove(*at);
                model.erase(at);
            } else if (kind == 2) {
                const std::size_t from = pick(model.size());
                Item moved = model[from];
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
                // The item is already out, so size() + 1 covers each gap that is left, the end
                // included. From four rows, three remain and the new place is 0 to 3; it may be
                // the old one, which makes the move a no-op.
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(pick(model.size() + 1)), moved);
            } else {
                model[pick(model.size())].title += "'";
            }
        }
    }
};

class ListTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        items = create_signal(owner, std::vector<Item>{});
    }

    // on_cleanup ties a note to the owner the row is built under, so a key lands in disposed when
    // that row is torn down. The key is read untracked and copied at build time, because the
    // cleanup needs it after the row has gone. The label projects the title out of row.item, so a
    // retitle can reach the text of a row already built.
    TaskList make_list() {
        return TaskList(ListSource<Item, std::string>([items = items] { return items.get(); },
                                                      [](const Item& item) { return item.id; }),
                        [this](RowSignals<Item, std::string> row) {
                            on_cleanup(current_owner(),
                                       [this, key = row.key.get_untracked()] { disposed.push_back(key); });
                            return erase(label(project(row.item, [](const Item& item) { return item.title; })));
                        });
    }
    NodeId mount(TaskList list, std::optional<Owner> under = std::nullopt) {
        return with_owner(under.value_or(owner), [&] { return mount_piece(std::move(list), root); });
    }

    HeadlessTree::ListSim& sim(NodeId list) { return *headless->list_sim(list); }

    void show_all(NodeId list) { headless->show_all_rows(list); }

    std::string label_text(NodeId label_node) { return headless->node_text(label_node).value(); }

    // The ids the native list shows (a spliced-in entry takes the identity
    // the driver gives its position), and the titles its cells show.
    std::vector<std::uint64_t> native_ids(NodeId list) {
        auto& native = sim(list);
        std::vector<std::uint64_t> ids;
        for (std::uint64_t position = 0; position < native.shown.size(); ++position) {
            const std::uint64_t shown = native.shown[position];
            ids.push_back(shown == ~std::uint64_t{0} ? native.config.entry_key(position) : shown);
        }
        return ids;
    }
    // Walks the cells in the order the list shows them. at() throws when an entry has no cell, so
    // show_all must have run since the last rows came in. The title is the first child of the
    // cell's node.
    std::vector<std::string> native_titles(NodeId list) {
        std::vector<std::string> titles;
        for (const std::uint64_t id : native_ids(list)) {
            const auto& cell = sim(list).cells.at(id);
            titles.push_back(label_text(headless->node(cell.node)->children.at(0)));
        }
        return titles;
    }
    // The identities the list should show, in source order: row_id turns a key into the number the
    // native side uses.
    std::vector<std::uint64_t> source_ids() {
        std::vector<std::uint64_t> ids;
        for (const Item& item : items.get_untracked()) ids.push_back(row_id(item.id));
        return ids;
    }
    std::vector<std::string> source_titles() {
        std::vector<std::string> titles;
        for (const Item& item : items.get_untracked()) titles.push_back(item.title);
        return titles;
    }

    Signal<std::vector<Item>> items{std::vector<Item>{}};
    std::vector<std::string> disposed;
};

TEST_F(ListTest, ARandomisedSourceIsShownRowForRowAfterEveryDrain) {
    std::vector<Item> model;
    int next_id = 0;
    for (; next_id < 8; ++next_id) model.push_back({"i" + std::to_string(next_id), "t"});
    items.set(model);
    const NodeId list = mount(make_list());
    drain();
    show_all(list);
    RandomEdits edits;
    std::set<std::string> removed, shown;
    for (const Item& item : model) shown.insert(item.id);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        edits.apply(model, next_id, [&](const Item& gone) {
            // An item inserted and deleted within the same round never reached the list, so no row
            // was built and no cleanup is due. shown holds the ids of finished rounds, which
            // leaves such an item out of removed.
            if (shown.contains(gone.id)) removed.insert(gone.id);
        });
        items.set(model);
        drain();
        show_all(list);
        drain();
        ASSERT_EQ(native_ids(list), source_ids());
        ASSERT_EQ(native_titles(list), source_titles());
        // The first fill counts as one reload. The count must stay there for all 150 rounds, or a
        // change was sent by reloading.
        ASSERT_EQ(sim(list).reloads, 1u);
        for (const Item& item : model) shown.insert(item.id);
    }
    EXPECT_EQ(sim(list).reloads, 1u) << "every change went out as splices";
    // Each built row's owner went with its row, and only then.
    EXPECT_EQ(std::set<std::string>(disposed.begin(), disposed.end()), removed);
    // The sets above would hide a key disposed twice, so the sizes are compared as well.
    EXPECT_EQ(disposed.size(), removed.size());
}

// Rows held as shared constant handles, as a store hands out its documents:
// a refresh knows which rows it replaced, so a change reaches only the live
// cells of those rows.
using ItemRef = std::shared_ptr<const Item>;
using SharedList = List<ItemRef, std::string>;

// refs takes the place of items here, so helpers of the base that read items, such as source_ids,
// do not describe these lists. The checks below read refs and the live cells instead.
class SharedRowsListTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        refs = create_signal(owner, std::vector<ItemRef>{});
    }

    SharedList shared_list() {
        return SharedList(ListSource<ItemRef, std::string>([refs = refs] { return refs.get(); },
                                                           [](const ItemRef& item) { return item->id; }),
                          [this](RowSignals<ItemRef, std::string> row) {
                              // Counts each run of the title projection. After a reset it tells
                              // how often a title was worked out again, which the text alone
                              // cannot tell.
                              return erase(label(project(row.item, [this](const ItemRef& item) {
                                  ++shown_titles;
                                  return item->title;
                              })));
                          });
    }
    NodeId mount_shared(SharedList list, Owner under) {
        return with_owner(under, [&] { return mount_piece(std::move(list), root); });
    }
    // Items fall into three sections by the number in their id; a header
    // names the first item of its section.
    static std::uint64_t section_of(const Item& item) { return std::stoull(item.id.substr(1)) % 3; }
    // i7 falls into section 7 % 3 = 1. The row number is looked up in the present value of refs,
    // and at() throws if the list asks for a row the source no longer has. The header is built
    // from the first row's signals, so when another item becomes first its text has to change with
    // it.
    SharedList sectioned_list() {
        return shared_list().sections(
            [this](std::size_t row) { return section_of(*refs.get_untracked().at(row)); },
            [](RowSignals<ItemRef, std::string> first) {
                return erase(label(project(first.item, [](const ItemRef& item) { return "section of " + item->id; })));
            });
    }

    // The headers whose live cell names another item than the first of its section.
    std::vector<std::string> stale_headers(NodeId list) {
        std::vector<std::string> stale;
        const std::vector<std::uint64_t> shown = native_ids(list);
        // A header is checked against the entry right after it, which is its section's first row.
        // The last position has nothing after it, hence position + 1.
        for (std::size_t position = 0; position + 1 < shown.size(); ++position) {
            const auto cell = sim(list).cells.find(shown[position]);
            if (cell == sim(list).cells.end() || !cell->second.live || cell->second.kind != CellKind::SectionHeader)
                continue;
            const std::vector<ItemRef> rows = refs.get_untracked();
            const auto first = std::ranges::find(rows, shown[position + 1], [](const ItemRef& item) { return row_id(item->id); });
            const std::string text = label_text(headless->node(cell->second.node)->children.at(0));
            if (first == rows.end() || text != "section of " + (*first)->id) stale.push_back(text);
        }
        return stale;
    }

    // The native list binds cells to the first `count` positions.
    void show_first(NodeId list, std::uint64_t count) {
        // Binds through the driver's own build_cell, so only these positions get a cell. With 2000
        // rows and a count of 40, the other 1960 stay unbound.
        for (std::uint64_t position = 0; position < count; ++position)
            sim(list).config.build_cell(position, std::make_shared<int>(0));
        drain();
    }

    // The rows whose live cell shows another title than its item's.
    std::vector<std::string> stale_cells(NodeId list) {
        std::vector<std::string> stale;
        for (const ItemRef& item : refs.get_untracked()) {
            const auto cell = sim(list).cells.find(row_id(item->id));
            // Rows without a live cell are passed over, so an empty answer says nothing about
            // them.
            if (cell == sim(list).cells.end() || !cell->second.live) continue;
            if (label_text(headless->node(cell->second.node)->children.at(0)) != item->title) stale.push_back(item->id);
        }
        return stale;
    }

    static std::vector<ItemRef> numbered(int count) {
        std::vector<ItemRef> rows;
        for (int index = 0; index < count; ++index) {
            const std::string id = "i" + std::to_string(index);
            rows.push_back(std::make_shared<const Item>(Item{id, "title " + id}));
        }
        return rows;
    }

    // A new handle with the old id: the same row with a new title, since identity comes from the
    // id alone.
    static ItemRef retitled(const ItemRef& item) { return std::make_shared<const Item>(Item{item->id, item->title + "'"}); }

    Signal<std::vector<ItemRef>> refs{std::vector<ItemRef>{}};
    int shown_titles = 0;
};

TEST_F(SharedRowsListTest, AOneRowChangeRebindsAndMeasuresOnlyTheCellOfThatRow) {
    struct Case {
        const char* name;
        std::function<void(std::vector<ItemRef>&)> edit;
        std::vector<std::string> rebound;  // the ids of the live cells that show something new
    };
    // Only the first 40 of 2000 rows get cells. An insert or a delete shifts rows but gives no
    // live cell another item, so nothing is expected to be rebound there. numbered(2001).back() is
    // i2000, the first id that the 2000 rows do not use.
    const std::vector<Case> cases{
        {"a row retitled in place", [](auto& rows) { rows[5] = retitled(rows[5]); }, {"i5"}},
        {"a row retitled and moved to the top",
         [](auto& rows) {
             ItemRef moved = retitled(rows[30]);
             rows.erase(rows.begin() + 30);
             rows.insert(rows.begin(), moved);
         },
         {"i30"}},
        {"a row captured at the top", [](auto& rows) { rows.insert(rows.begin(), numbered(2001).back()); }, {}},
        {"a row deleted", [](auto& rows) { rows.erase(rows.begin() + 10); }, {}},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        refs.set(numbered(2000));
        // Each case mounts its list under an owner of its own, so that it can be ended before the
        // next case sets refs. Otherwise the old list would follow refs too and could add to
        // shown_titles.
        const Owner mounted = with_owner(owner, [] { return create_owner(); });
        const NodeId list = mount_shared(shared_list(), mounted);
        drain();
        show_first(list, 40);
        // The first binding measures and projects as well. Both records are cleared after it, so
        // that they hold only what the edit causes.
        sim(list).measured_cells.clear();
        shown_titles = 0;
        std::vector<ItemRef> rows = refs.get_untracked();
        change.edit(rows);
        refs.set(rows);
        drain();
        std::vector<std::uint64_t> rebound;
        for (const std::string& id : change.rebound) rebound.push_back(row_id(id));
        EXPECT_EQ(sim(list).measured_cells, rebound);
        EXPECT_EQ(shown_titles, static_cast<int>(change.rebound.size()));
        EXPECT_THAT(stale_cells(list), IsEmpty());
        EXPECT_EQ(sim(list).reloads, 1u) << "the change went out as splices";
        // The owner goes first, which ends the list's effects, then the node leaves the tree, and
        // the drain runs whatever is still posted.
        dispose_owner(mounted);
        tree::remove(list);
        drain();
    }
}

TEST_F(SharedRowsListTest, LiveRowAndHeaderCellsShowTheirRowsAfterRandomEdits) {
    std::vector<Item> model;
    int next_id = 0;
    for (; next_id < 30; ++next_id) model.push_back({"i" + std::to_string(next_id), "t"});
    // An unchanged item keeps its handle, as a store keeps its documents.
    std::map<std::string, ItemRef> handles;
    const auto publish = [&] {
        std::vector<ItemRef> rows;
        for (const Item& item : model) {
            // operator[] gives an empty handle for a new id. A new handle is made only if there is
            // none or the item's value changed, so a move alone keeps it. Entries of deleted items
            // stay in the map, which does no harm because ids are not used again.
            ItemRef& handle = handles[item.id];
            if (!handle || *handle != item) handle = std::make_shared<const Item>(item);
            rows.push_back(handle);
        }
        refs.set(std::move(rows));
    };
    publish();
    const NodeId list = mount_shared(sectioned_list(), owner);
    drain();
    show_all(list);
    RandomEdits edits;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        edits.apply(model, next_id, [](const Item&) {});
        publish();
        drain();
        // The checks come before show_all, so they look at cells bound in earlier rounds, which
        // the change itself must have brought up to date. show_all then binds the rows that came
        // in, and the next round covers them too.
        ASSERT_THAT(stale_cells(list), IsEmpty());
        ASSERT_THAT(stale_headers(list), IsEmpty());
        show_all(list);
        drain();
    }
}

// A source that tells its own splices: random range splices, some taking
// an item out and putting it back retitled, here or elsewhere, some emptying
// the list under its empty view, a few replacing every row by more than a
// list splices; now and then the host cannot tell.
class SplicedSource {
public:
    explicit SplicedSource(Signal<std::vector<ItemRef>> refs) : m_refs(refs) {}

    // Answers whether the host tells this change.
    bool change(std::mt19937& random) {
        m_random = &random;
        std::vector<ItemRef> rows = m_refs.get_untracked();
        std::vector<RangeSplice> splices;
        // One round in ten, as pick(9) gives 0 to 9. The splice is noted before clear(), while
        // rows.size() is still the number removed. Each splice counts positions in the list the
        // earlier ones left, so later steps can go on from the emptied list.
        if (pick(9) == 0) {
            splices.push_back({0, rows.size(), 0});
            rows.clear();
        }
        if (pick(19) == 0) {
            // Tells the refill as one splice: from 12 rows it is {0, 12, max_splices}, and 12 +
            // max_splices is over the limit that was_long tests.
            splices.push_back({0, rows.size(), max_splices});
            rows.clear();
            for (std::size_t count = max_splices; count-- > 0;) rows.push_back(fresh_item());
        }
        if (!rows.empty() && pick(2) == 0) move_one(rows, splices);
        for (std::size_t count = 1 + pick(1); count-- > 0;) splice_some(rows, splices);
        // Three changes in four are told, as only the 0 out of 0 to 3 is left out. For the others
        // m_told is empty, and splices_since then has no answer to give.
        const bool told = pick(3) != 0;
        m_told = told ? std::optional(std::move(splices)) : std::nullopt;
        // Both records are written before refs changes, because the set is what wakes the list,
        // and the list may then ask splices_since. m_earlier must be the old rows, the ones the
        // told splices start from.
        m_earlier = m_refs.get_untracked();
        m_refs.set(std::move(rows));
        return told;
    }

    // Whether the last change moved more rows than a list splices.
    bool was_long() const {
        // Adds what is taken out and what is put in, so a moved row counts twice: {from, 1, 0} and
        // {to, 0, 1} make 2. An untold change counts as 0.
        std::size_t moved = 0;
        for (const RangeSplice& splice : m_told.value_or(std::vector<RangeSplice>{})) moved += splice.removed + splice.added;
        return moved > max_splices;
    }

    std::optional<std::vector<RangeSplice>> splices_since(const SharedItems<ItemRef>& earlier) const {
        // The splices lead from m_earlier to the present rows only. Applied to any other rows they
        // would give a wrong list, so the answer is then none and the list is left to compare.
        if (!m_told || !std::ranges::equal(earlier, m_earlier)) return std::nullopt;
        return m_told;
    }

private:
    // Here the bound is included, unlike in RandomEdits: pick(1) gives 0 or 1, and pick(0) is
    // allowed and gives 0.
    std::size_t pick(std::size_t most) { return std::uniform_int_distribution<std::size_t>(0, most)(*m_random); }
    static ItemRef retitled(const ItemRef& item) { return std::make_shared<const Item>(Item{item->id, item->title + "'"}); }

    // Needs at least one row, as rows.size() - 1 would wrap around for none. The second position
    // counts in the list without the moved row: with 5 rows, from 1 and to 4, the splices are {1,
    // 1, 0} and {4, 0, 1}, which puts the row at the end.
    void move_one(std::vector<ItemRef>& rows, std::vector<RangeSplice>& splices) {
        const std::size_t from = pick(rows.size() - 1);
        const ItemRef moved = retitled(rows[from]);
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from));
        const std::size_t to = pick(rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), moved);
        splices.push_back({from, 1, 0});
        splices.push_back({to, 0, 1});
    }

    void splice_some(std::vector<ItemRef>& rows, std::vector<RangeSplice>& splices) {
        // The position may be the end, where nothing is left to remove. With 10 rows and position
        // 8, at most min(3, 2) = 2 rows go, so the range stays inside the vector.
        RangeSplice splice{pick(rows.size()), 0, 0};
        splice.removed = pick(std::min<std::size_t>(3, rows.size() - splice.position));
        const auto first = rows.begin() + static_cast<std::ptrdiff_t>(splice.position);
        std::vector<ItemRef> added;
        // Taken out and put back retitled at its place: the same row.
        if (splice.removed > 0 && pick(1) == 0) added.push_back(retitled(*first));
        for (std::size_t count = pick(2); count-- > 0;) added.push_back(fresh_item());
        // added must be complete before this, since the retitled item is read through first and
        // erase ends that iterator. erase returns the place where the removed rows were, which is
        // where the new ones go in.
        const auto kept = rows.erase(first, first + static_cast<std::ptrdiff_t>(splice.removed));
        rows.insert(kept, added.begin(), added.end());
        splice.added = added.size();
        splices.push_back(splice);
    }

    // The n prefix and a counter that only grows keep these ids apart from the i ids of numbered
    // and from one another.
    ItemRef fresh_item() {
        const std::string id = "n" + std::to_string(m_next++);
        return std::make_shared<const Item>(Item{id, "title " + id});
    }

    Signal<std::vector<ItemRef>> m_refs;
    std::mt19937* m_random = nullptr;
    std::vector<ItemRef> m_earlier;
    std::optional<std::vector<RangeSplice>> m_told;
    int m_next = 0;
};

TEST_F(SharedRowsListTest, ASourceThatTellsItsSplicesIsShownRowForRowWithoutBeingCompared) {
    SplicedSource source(refs);
    refs.set(numbered(12));
    const NodeId list = mount_shared(
        SharedList(ListSource<ItemRef, std::string>([refs = refs] { return refs.get(); },
                                                    [](const ItemRef& item) { return item->id; })
                       .spliced([&source](const SharedItems<ItemRef>& earlier) { return source.splices_since(earlier); }),
                   [](RowSignals<ItemRef, std::string> row) {
                       return erase(label(project(row.item, [](const ItemRef& item) { return item->title; })));
                   })
            .empty([] { return erase(label("nothing")); }),
        owner);
    drain();
    show_all(list);
    std::mt19937 random(20261215);
    // Starts from the count after the first fill and is then carried along: one is added where a
    // reload is due, and in the end each round takes over the count the list really has.
    std::size_t reloads = sim(list).reloads, told_rounds = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t before = refs.get_untracked().size();
        const bool told = source.change(random);
        const std::size_t after = refs.get_untracked().size();
        headless->record().operations.clear();
        drain();
        // A change of more rows than a list splices is the one reload a told
        // change makes; one that empties or fills the list is compared.
        const bool spliced_as_told = told && before > 0 && after > 0;
        if (spliced_as_told && source.was_long()) ++reloads;
        if (told) ++told_rounds;
        if (spliced_as_told) {
            ASSERT_EQ(sim(list).reloads, reloads);
        }
        // A change that was not told, or that empties or fills the list, may reload or not; its
        // count becomes the base for the next round.
        reloads = sim(list).reloads;
        if (told && before > 0 && after > 0 && !source.was_long()) {
            ASSERT_EQ(std::ranges::count(headless->record().operations, "list_apply_display_splices"),
                      std::ranges::count(headless->record().operations, "list_apply_row_splices"))
                << "every splice sent is the one the source told";
        }
        if (after > 0) {
            std::vector<std::uint64_t> ids;
            for (const ItemRef& item : refs.get_untracked()) ids.push_back(row_id(item->id));
            ASSERT_EQ(native_ids(list), ids);
        }
        ASSERT_THAT(stale_cells(list), IsEmpty());
        show_all(list);
        drain();
    }
    // Three quarters of 300 is 225 told rounds on average, so more than 150 shows that the told
    // path was really run.
    EXPECT_GT(told_rounds, 150u);
}

TEST_F(ListTest, ASectionedListShowsItsHeadersAndRowsAfterEveryDrain) {
    // Items fall into three sections by the number in their id.
    auto section_of_item = [](const Item& item) { return std::stoull(item.id.substr(1)) % 3; };
    std::vector<Item> model;
    int next_id = 0;
    for (; next_id < 12; ++next_id) model.push_back({"i" + std::to_string(next_id), "t"});
    items.set(model);
    const NodeId list = mount(make_list().sections(
        [this, section_of_item](std::size_t row) { return section_of_item(items.get_untracked().at(row)); },
        [](RowSignals<Item, std::string> first) {
            return erase(label(project(first.item, [](const Item& item) { return "section of " + item.id; })));
        }));
    drain();
    RandomEdits edits;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        edits.apply(model, next_id, [](const Item&) {});
        items.set(model);
        drain();
        // The expected entries, headers included, come from display_identities over the model's
        // ids and section numbers. sections is passed as a span, so the vector must live until
        // that call is done. No cells are bound by hand in this test; only the order of entries is
        // checked.
        std::vector<std::uint64_t> sections;
        for (const Item& item : model) sections.push_back(section_of_item(item));
        const auto ids = source_ids();
        ASSERT_EQ(native_ids(list), display_identities(RowSet{ids, std::span<const std::uint64_t>(sections)}, {}));
    }
}

TEST_F(ListTest, SelectionEventsReachTheHostAsKeys) {
    items.set(items_of({"a", "b", "c"}));
    std::vector<std::string> singles;
    std::vector<std::vector<std::string>> manies;
    const NodeId list = mount(make_list()
                                  .on_select([&](std::string key) { singles.push_back(key); })
                                  .on_select_many([&](std::vector<std::string> keys) { manies.push_back(keys); }));
    // on_select hears only a choice that names a row, so -1 gives it nothing. on_select_many hears
    // all three events: b for position 1, b again for {5, 1} because three rows have no position
    // 5, and an empty vector for -1. The handlers run within inject, so no drain is needed.
    HeadlessTree::inject(list, ev::Selected{1});
    HeadlessTree::inject(list, ev::SelectedMany{{5, 1}});
    HeadlessTree::inject(list, ev::Selected{-1});
    EXPECT_THAT(singles, ElementsAre("b"));
    EXPECT_THAT(manies, ElementsAre(ElementsAre("b"), ElementsAre("b"), IsEmpty()));
}

// The List's effects all run at priority 1, in the order they were made:
// rows and selection changed together are read rows first.
TEST_F(ListTest, RowsChangedWithTheSelectionAreReadBeforeIt) {
    items.set(items_of({"a", "b", "c"}));
    auto chosen = create_signal(owner, std::vector<std::size_t>{0});
    auto bound = create_signal(owner, std::optional<std::uint64_t>());
    std::vector<std::string> reads;
    const auto watched_list = [&] {
        // The source and the selection both write their name into reads, so the vector shows the
        // order in which they were read.
        return TaskList(ListSource<Item, std::string>(
                            [&reads, items = items] {
                                reads.push_back("rows");
                                return items.get();
                            },
                            [](const Item& item) { return item.id; }),
                        [](RowSignals<Item, std::string> row) {
                            return erase(label(project(row.item, [](const Item& item) { return item.title; })));
                        });
    };
    struct Case {
        const char* what;
        std::function<TaskList(TaskList)> select;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"host selection",
         [&](TaskList list) {
             return std::move(list).selection([&reads, chosen] {
                 reads.push_back("selection");
                 return chosen.get();
             });
         },
         [&] { chosen.set({1}); }},
        {"bound selection",
         [&](TaskList list) {
             return std::move(list).selection_binding(SelectionBinding<std::string>{
                 [&reads, bound] {
                     reads.push_back("selection");
                     return bound.get();
                 },
                 [] {}, [](std::string key) { return row_id(key); }});
         },
         [&] { bound.set(row_id("b")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mount(c.select(watched_list()));
        drain();
        reads.clear();
        // batch makes both changes one, so neither is seen without the other. In the first case
        // the order decides the row: position 1 is b in the old rows but a once new stands in
        // front, so a selection matched with the old rows would mean the wrong one.
        batch([&] {
            items.set(items_of({"new", "a", "b", "c"}));
            c.change();
        });
        drain();
        ASSERT_THAT(reads, ::testing::Contains("selection"));
        EXPECT_EQ(reads.front(), "rows");
    }
}

TEST_F(ListTest, TheHostSelectionIsPushedOnlyWhenItChanges) {
    items.set(items_of({"a", "b", "c"}));
    auto chosen = create_signal(owner, std::vector<std::size_t>{2});
    const NodeId list = mount(make_list().selection([chosen] { return chosen.get(); }));
    drain();
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));
    // Pushes are counted by their recorded operation. Setting {2} again gives the same positions,
    // so the count must not move.
    const auto pushes = std::count(headless->record().operations.begin(), headless->record().operations.end(), "list_update_prop");
    chosen.set({2});
    drain();
    EXPECT_EQ(std::count(headless->record().operations.begin(), headless->record().operations.end(), "list_update_prop"), pushes);
    chosen.set({0, 1});
    drain();
    EXPECT_THAT(sim(list).selected, ElementsAre(0u, 1u));
}

// The user takes the selection off its row in the native list (space on
// it): a host that hears every change may clear it; one that hears only
// rows chosen keeps its row, which the list shows again.
TEST_F(ListTest, AnUnselectedRowIsShownAgainWhenTheHostKeepsIt) {
    items.set(items_of({"a", "b", "c"}));
    auto chosen = create_signal(owner, std::vector<std::size_t>{2});
    std::vector<std::string> heard;
    const NodeId list = mount(make_list()
                                  .selection([chosen] { return chosen.get(); })
                                  .on_select([&](std::string key) { heard.push_back(std::move(key)); }));
    drain();
    // The native side has already dropped its selection when it sends the event, so the test
    // clears it first. chosen does not change here and cannot bring the row back by itself; the
    // event has to lead to the push.
    sim(list).selected.clear();
    HeadlessTree::inject(list, ev::Selected{-1});
    drain();
    EXPECT_THAT(heard, IsEmpty());
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));
}

// The native selection moves with its row when a row is inserted above it;
// a host that now selects the new row at the old position must be heard.
TEST_F(ListTest, TheHostSelectionAtAnOldPositionAfterRowsMovedIsPushedAgain) {
    struct Case {
        const char* what;
        std::vector<Item> before, after;
        std::size_t position;
    };
    // In each step chosen keeps its value while the rows change under it. In the first, a is
    // selected at 0 and its selection moves with it to 1, but the host still says 0, which is now
    // new. So 0 must be pushed although the host's value is the same as before.
    for (const Case& step :
         {Case{"a row inserted above", items_of({"a", "b"}), items_of({"new", "a", "b"}), 0},
          Case{"the row above removed", items_of({"a", "b", "c"}), items_of({"b", "c"}), 1},
          Case{"the selected row moved down", items_of({"a", "b", "c"}), items_of({"b", "a", "c"}), 0}}) {
        SCOPED_TRACE(step.what);
        items.set(step.before);
        auto chosen = create_signal(owner, std::vector<std::size_t>{step.position});
        const NodeId list = mount(make_list().selection([chosen] { return chosen.get(); }));
        drain();
        items.set(step.after);
        drain();
        EXPECT_THAT(sim(list).selected, ElementsAre(step.position));
    }
}

TEST_F(ListTest, ABoundSelectionFollowsTheHostAndTheUser) {
    items.set(items_of({"a", "b", "c"}));
    auto selected = create_signal(owner, std::optional<std::uint64_t>());
    int changes = 0;
    std::vector<std::string> chosen_keys;
    // The binding has three parts: one reads the selected identity, one is told of a change, and
    // one takes the key of the row the user chose. The last writes the identity into the signal
    // and returns the same value.
    const NodeId list = mount(make_list().selection_binding(SelectionBinding<std::string>{
        [selected] { return selected.get(); }, [&] { ++changes; },
        [&, selected](std::string key) {
            chosen_keys.push_back(key);
            selected.set(row_id(key));
            return row_id(key);
        }}));
    drain();
    EXPECT_THAT(sim(list).selected, IsEmpty());

    // The host picks a row: selected and scrolled into view.
    selected.set(row_id("c"));
    drain();
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));
    EXPECT_THAT(sim(list).revealed, ElementsAre(2u));

    // The user picks one: the echo is selected but not scrolled to.
    HeadlessTree::inject(list, ev::Selected{0});
    drain();
    EXPECT_THAT(chosen_keys, ElementsAre("a"));
    EXPECT_EQ(changes, 1);
    EXPECT_THAT(sim(list).selected, ElementsAre(0u));
    // A scroll for the user's pick would have left a 0 here.
    EXPECT_THAT(sim(list).revealed, ElementsAre(2u));

    // The selected row moves in the source: the selection follows it.
    items.set(items_of({"b", "c", "a"}));
    drain();
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));

    // A cleared selection reaches the host without a key; the native list,
    // which shows none, shows again the row the binding still holds.
    sim(list).selected.clear();
    HeadlessTree::inject(list, ev::Selected{-1});
    drain();
    EXPECT_EQ(changes, 2);
    EXPECT_THAT(chosen_keys, ElementsAre("a"));
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));
}

enum class Actor { User, Script };
enum class Edit { Move, Delete };

// One guarded edit and its outcome. row is the position acted on; to is used by moves only and is
// 0 for deletes. host_calls is 0 where the guard turns the edit down, since the host must not hear
// of it, and 1 where the host is asked, whether or not it confirms.
struct GuardCase {
    const char* what;
    Actor actor;
    Edit edit;
    std::size_t row, to;
    bool host_confirms;
    std::vector<const char*> expected;  // the ids shown at the end
    int host_calls;
};

// GoogleTest finds this by its name and argument type and prints the case's text; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.what; }

class ListGuardTest : public ListTest, public ::testing::WithParamInterface<GuardCase> {
protected:
    // The native list's drag: it asks the guard, moves its own row, then tells the driver.
    void user_move(NodeId list, std::size_t from, std::size_t to) {
        auto& native = sim(list);
        // The answer is the place the guard settled on: negative for a refusal, another position
        // for a redirect. With d at 3 asked to go to 0, the target is 1.
        const std::int64_t target = native.config.reorder_target(from, to);
        if (target < 0) return;
        const std::uint64_t moved = native.shown[from];
        // The row is taken out first, so target counts in the list without it. Until the drain the
        // native list is ahead of the source, and if the host refuses, the driver has to undo
        // that.
        native.shown.erase(native.shown.begin() + static_cast<std::ptrdiff_t>(from));
        native.shown.insert(native.shown.begin() + target, moved);
        native.config.reorder_move(from, static_cast<std::uint64_t>(target));
    }
    // Keeps the order of the move: ask, remove the row locally, then tell the driver. A false from
    // can_delete ends it before anything has changed.
    void user_delete(NodeId list, std::size_t row) {
        auto& native = sim(list);
        if (!native.config.can_delete(row)) return;
        native.shown.erase(native.shown.begin() + static_cast<std::ptrdiff_t>(row));
        native.config.delete_row(row);
    }
};

TEST_P(ListGuardTest, GuardsHoldForUserAndScriptAndRefusedEditsArePutBack) {
    const GuardCase& c = GetParam();
    items.set(items_of({"a", "b", "locked", "d"}));
    int host_calls = 0;
    auto move_host = [&](std::size_t from, std::size_t to) {
        ++host_calls;
        // A host that does not confirm is still counted as called but leaves items alone, so no
        // change of the source can prompt the list to restore its rows.
        if (!c.host_confirms) return;
        items.update([&](std::vector<Item>& list) {
            Item moved = list[from];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), moved);
        });
    };
    auto delete_host = [&](std::size_t row) {
        ++host_calls;
        if (c.host_confirms) items.update([&](std::vector<Item>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(row)); });
    };
    const NodeId list = mount(
        make_list()
            .reorder(Reorder(move_host).guard([](std::size_t from, std::size_t to) {
                // Position 2 is the locked row, which may not move. A move to 0 is sent to 1
                // instead, so a keeps the top place.
                if (from == 2) return MoveVerdict::deny();
                return to == 0 ? MoveVerdict::redirect(1) : MoveVerdict::allow();
            }))
            .delete_action(DeleteAction(delete_host).guard([this](std::size_t row) {
                return items.get_untracked()[row].id != "locked";
            })));
    drain();
    show_all(list);

    // The user's path changes the native rows itself and goes through the callbacks, while the
    // script's calls the list's own functions. Both must end in the same rows, so the checks below
    // are shared.
    if (c.actor == Actor::User) {
        c.edit == Edit::Move ? user_move(list, c.row, c.to) : user_delete(list, c.row);
    } else if (c.edit == Edit::Move) {
        (void)list_reorder_row(list, c.row, c.to);
    } else {
        (void)list_delete_row(list, c.row);
    }
    drain();
    show_all(list);

    std::vector<std::uint64_t> expected;
    for (const char* id : c.expected) expected.push_back(row_id(id));
    EXPECT_EQ(source_ids(), expected);
    EXPECT_EQ(native_ids(list), expected);
    EXPECT_EQ(native_titles(list), source_titles());
    EXPECT_EQ(host_calls, c.host_calls);
}

// Each situation is there once for the user and once for the script, with the same expectation.
// Moving 3 to 2 in a, b, locked, d gives a, b, d, locked; a move from 3 to 0 is redirected to 1
// and gives a, d, b, locked.
INSTANTIATE_TEST_SUITE_P(
    Edits, ListGuardTest,
    ::testing::Values(
        GuardCase{"user move allowed", Actor::User, Edit::Move, 3, 2, true, {"a", "b", "d", "locked"}, 1},
        GuardCase{"script move allowed", Actor::Script, Edit::Move, 3, 2, true, {"a", "b", "d", "locked"}, 1},
        GuardCase{"user move redirected", Actor::User, Edit::Move, 3, 0, true, {"a", "d", "b", "locked"}, 1},
        GuardCase{"script move redirected", Actor::Script, Edit::Move, 3, 0, true, {"a", "d", "b", "locked"}, 1},
        GuardCase{"user move denied", Actor::User, Edit::Move, 2, 0, true, {"a", "b", "locked", "d"}, 0},
        GuardCase{"script move denied", Actor::Script, Edit::Move, 2, 0, true, {"a", "b", "locked", "d"}, 0},
        GuardCase{"user move refused by the host", Actor::User, Edit::Move, 3, 2, false, {"a", "b", "locked", "d"}, 1},
        GuardCase{"script move refused by the host", Actor::Script, Edit::Move, 3, 2, false,
                  {"a", "b", "locked", "d"}, 1},
        GuardCase{"user delete allowed", Actor::User, Edit::Delete, 1, 0, true, {"a", "locked", "d"}, 1},
        GuardCase{"script delete allowed", Actor::Script, Edit::Delete, 1, 0, true, {"a", "locked", "d"}, 1},
        GuardCase{"user delete denied", Actor::User, Edit::Delete, 2, 0, true, {"a", "b", "locked", "d"}, 0},
        GuardCase{"script delete denied", Actor::Script, Edit::Delete, 2, 0, true, {"a", "b", "locked", "d"}, 0},
        GuardCase{"user delete refused by the host", Actor::User, Edit::Delete, 1, 0, false,
                  {"a", "b", "locked", "d"}, 1},
        GuardCase{"script delete refused by the host", Actor::Script, Edit::Delete, 1, 0, false,
                  {"a", "b", "locked", "d"}, 1}),
    [](const ::testing::TestParamInfo<GuardCase>& info) {
        // A GoogleTest name may hold only letters, digits and underscores and must be unique in
        // its suite, so spaces are replaced and two cases cannot share a text.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(ListTest, AConfirmedLocalEditSendsNothingBack) {
    items.set(items_of({"a", "b", "c", "d", "e"}));
    const NodeId list = mount(make_list().delete_action(DeleteAction([this](std::size_t row) {
        items.update([&](std::vector<Item>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(row)); });
    })));
    drain();
    const auto reloads = sim(list).reloads;
    // The row leaves the native list before delete_row is called, as in a deletion by the user.
    // When the source then drops c as well, both sides agree and neither a splice nor a reload is
    // due; a splice sent anyway would remove a second row.
    sim(list).shown.erase(sim(list).shown.begin() + 2);
    sim(list).config.delete_row(2);
    drain();
    EXPECT_EQ(sim(list).reloads, reloads);
    EXPECT_THAT(sim(list).splices, IsEmpty());
    EXPECT_EQ(native_ids(list), source_ids());
}

TEST_F(ListTest, LateJobsOfAListWhoseOwnerIsGoneDoNothing) {
    items.set(items_of({"a", "b"}));
    auto chosen = create_signal(owner, std::vector<std::size_t>{1});
    const Owner list_owner = create_child_owner(owner);
    const NodeId list = mount(make_list().selection([chosen] { return chosen.get(); }), list_owner);
    drain_effects();  // the selection job is posted, not yet run
    // The owner goes away between the posting of the job and its run. The drain then reaches the
    // job, which must leave the selection empty instead of pushing 1.
    dispose_owner(list_owner);
    drain();
    EXPECT_THAT(sim(list).selected, IsEmpty());
}

TEST_F(ListTest, TheEndIsReportedOnceUntilTheWindowMovesAway) {
    items.set(items_of({"a"}));
    std::vector<double> reached;
    const NodeId list = mount(make_list().end_reached(100, [&](double distance) { reached.push_back(distance); }));
    // The threshold is 100. 500 is outside, 90 comes inside and is reported, 80 is still inside
    // and is not. 150 goes out again, so 50 is reported as a new arrival.
    auto report = [&](double distance) { HeadlessTree::inject(list, ev::VisibleRangeChanged{1, distance, 0, 1}); };
    report(500);
    report(90);
    report(80);
    EXPECT_THAT(reached, ElementsAre(90.0)) << "called with the distance that reached the threshold";
    report(150);
    report(50);
    EXPECT_THAT(reached, ElementsAre(90.0, 50.0));
}

// The rows in view reach their source only when they change, whatever the
// distance the report carries.
TEST_F(ListTest, TheVisibleRowsAreWrittenOnlyWhenTheyChange) {
    items.set(items_of({"a", "b", "c", "d"}));
    auto rows = create_signal(owner, std::pair<std::uint64_t, std::uint64_t>(0, 0));
    int writes = 0;
    with_owner(owner, [&] {
        // The effect runs again when the range changes, so its runs are counted as writes. The
        // counter is set back to 0 after mount to leave out runs up to there.
        create_effect([&, rows] {
            (void)rows.get();
            ++writes;
        });
    });
    const NodeId list = mount(make_list().visible_range(with_owner(owner, [&] { return accessor(rows); })));
    writes = 0;
    HeadlessTree::inject(list, ev::VisibleRangeChanged{1, 300, 1, 3});
    drain();
    EXPECT_EQ(rows.get_untracked(), (std::pair<std::uint64_t, std::uint64_t>(1, 3)));
    EXPECT_EQ(writes, 1);
    HeadlessTree::inject(list, ev::VisibleRangeChanged{1, 200, 1, 3});
    HeadlessTree::inject(list, ev::VisibleRangeChanged{0, 0, 1, 3});
    drain();
    EXPECT_EQ(writes, 1) << "the same rows again write nothing";
    HeadlessTree::inject(list, ev::VisibleRangeChanged{1, 100, 2, 3});
    drain();
    EXPECT_EQ(rows.get_untracked(), (std::pair<std::uint64_t, std::uint64_t>(2, 3)));
    EXPECT_EQ(writes, 2);
}

TEST_F(ListTest, NewRowsKeepAListPinnedToItsEnd) {
    items.set(items_of({"a"}));
    const NodeId list = mount(make_list().stick_to_end(40));
    // 10 is within the 40 given to stick_to_end, so the list counts as being at its end when the
    // next rows come.
    HeadlessTree::inject(list, ev::VisibleRangeChanged{1, 10, 0, 1});
    items.set(items_of({"a", "b"}));
    drain();
    EXPECT_THAT(sim(list).scrolls_to_end, ElementsAre(ScrollMotion::Animated)) << "new rows move to the end";
    EXPECT_THAT(sim(list).selected, IsEmpty()) << "the end is shown, not chosen";
    items.set(items_of({"a", "b"}));
    drain();
    EXPECT_THAT(sim(list).scrolls_to_end, ElementsAre(ScrollMotion::Animated, ScrollMotion::Instant))
        << "the same rows again keep the end without moving";

    // 400 is beyond 40, which ends the pinning. The reload event that follows must not bring it
    // back, and the size of 2 below is the two scrolls from before.
    HeadlessTree::inject(list, ev::VisibleRangeChanged{1, 400, 0, 1});
    HeadlessTree::inject(list, ev::ListReloaded{});
    items.set(items_of({"a", "b", "c"}));
    drain();
    EXPECT_EQ(sim(list).scrolls_to_end.size(), 2u) << "scrolled away: new rows leave the window alone";
    EXPECT_THAT(sim(list).edges, IsEmpty()) << "the list's own scroll to its end, not an edge asked from outside";
}

// The trigger asks the list for its end, animated, each time it changes
// after mount; the list itself moves at once while the system reduces
// motion, and does nothing while it has no rows.
TEST_F(ListTest, TheEndTriggerAsksTheListForItsEnd) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> rows;
        bool reduced_motion;
        std::vector<ScrollMotion> scrolls;
    };
    for (const Case& c : {Case{"rows", {"a", "b", "c"}, false, {ScrollMotion::Animated, ScrollMotion::Animated}},
                          Case{"rows, reduced motion", {"a", "b", "c"}, true, {ScrollMotion::Instant, ScrollMotion::Instant}},
                          Case{"no rows", {}, false, {}}}) {
        SCOPED_TRACE(c.what);
        headless->record().system_reduce_motion = c.reduced_motion;
        items.set(items_of(c.rows));
        auto trigger = create_signal(owner, 0);
        const NodeId list = mount(make_list().scroll_to_end_trigger(trigger));
        drain();
        EXPECT_THAT(sim(list).scrolls_to_end, IsEmpty()) << "the value at mount asks nothing";
        // The two changes are drained apart, so each gives a scroll of its own, which is why two
        // are expected where there are rows.
        trigger.set(1);
        drain();
        trigger.set(2);
        drain();
        EXPECT_EQ(sim(list).scrolls_to_end, c.scrolls);
        EXPECT_THAT(sim(list).selected, IsEmpty()) << "the end is shown, not chosen";
    }
}

// As the native tree: automation's reveal of an element in a row shows the
// row's position and selects it.
TEST_F(ListTest, RevealingAnElementInARowShowsAndSelectsThatRow) {
    items.set(items_of({"a", "b", "c"}));
    const NodeId list = mount(make_list());
    drain();
    show_all(list);
    drain();
    for (const auto& [identity, cell] : sim(list).cells) {
        // A row cell's value is its position here, so 2 is c. The id goes on the first child of
        // the cell's node, the element that the row builder made.
        if (cell.kind == CellKind::Row && cell.value == 2) tree::set_element_id(*tree::first_child(cell.node), "row-c");
    }
    EXPECT_TRUE(tree::scroll_to(list, ScrollTarget{RevealElement{"row-c"}}));
    EXPECT_THAT(sim(list).revealed, ElementsAre(2u));
    EXPECT_THAT(sim(list).selected, ElementsAre(2u));
    EXPECT_FALSE(tree::scroll_to(list, ScrollTarget{RevealElement{"row-z"}}));
}

TEST_F(ListTest, ScrollRequestsAndTheEndTriggerReachTheNativeList) {
    items.set(items_of({"a", "b", "c"}));
    auto request = create_signal(owner, std::optional<std::uint64_t>(1));
    auto trigger = create_signal(owner, 0);
    int consumed = 0;
    const NodeId list = mount(
        make_list()
            .scroll_request({[request]() -> std::optional<detail::ListParts::ScrollRequest::Target> {
                                 // The target is read through the signal, so setting request makes
                                 // a new request. The second function is called for the request
                                 // that was sent, which is why consumed is 1 and the value at
                                 // mount did not count.
                                 const auto row = request.get();
                                 if (!row) return std::nullopt;
                                 return detail::ListParts::ScrollRequest::Target{*row, RowReveal::ScrollIntoView, ScrollMotion::Instant};
                             },
                             [&] { ++consumed; }})
            .scroll_to_end_trigger(trigger));
    drain();
    EXPECT_THAT(sim(list).revealed, IsEmpty()) << "what is there at mount is not sent";

    request.set(0);
    drain();
    EXPECT_THAT(sim(list).revealed, ElementsAre(0u));
    EXPECT_EQ(consumed, 1);

    trigger.set(1);
    drain();
    EXPECT_THAT(sim(list).scrolls_to_end, ElementsAre(ScrollMotion::Animated));
    EXPECT_THAT(sim(list).revealed, ElementsAre(0u)) << "the end is shown, no row revealed";
    EXPECT_THAT(sim(list).selected, ElementsAre(0u)) << "the request's row stays the selected one";
}

TEST_F(ListTest, SwipeActionsRunTheEntryOfferedAtPressTime) {
    items.set(items_of({"a", "b"}));
    std::vector<std::string> ran;
    const NodeId list = mount(make_list().leading_swipe([&](std::size_t row) {
        // The closure keeps the row number it was offered for, so the press on row 1 records done
        // 1.
        return std::vector<SwipeItem>{{"done", {}, [&ran, row] { ran.push_back("done " + std::to_string(row)); }}};
    }));
    const auto offer = sim(list).config.swipe_offer(1, SwipeEdge::Leading);
    ASSERT_EQ(offer.size(), 1u);
    EXPECT_EQ(offer[0].id, "done");
    EXPECT_THAT(sim(list).config.swipe_offer(1, SwipeEdge::Trailing), IsEmpty());
    sim(list).config.swipe_press(1, SwipeEdge::Leading, 0);
    sim(list).config.swipe_press(1, SwipeEdge::Leading, 3);  // past the offer: nothing
    sim(list).config.swipe_press(7, SwipeEdge::Leading, 0);  // past the rows: nothing
    drain();
    EXPECT_THAT(ran, ElementsAre("done 1"));
}

// The empty view stands beside the list rather than in it: the list shows no
// row at all, the view's text is there to read, and it goes when a row comes.
TEST_F(ListTest, TheEmptyViewStandsBesideAListWithNoRows) {
    items.set(items_of({"only"}));
    const NodeId list = mount(make_list()
                                  .empty([] { return erase(label("Nothing here")); })
                                  .delete_action(DeleteAction([this](std::size_t) { items.set({}); })));
    drain();
    show_all(list);
    EXPECT_FALSE(sim(list).empty_view) << "rows are shown";
    // The delete goes to the host, which empties the source. The test does not touch shown itself,
    // so the row must leave by the list's own update.
    sim(list).config.delete_row(0);
    drain();
    EXPECT_TRUE(sim(list).shown.empty()) << "no row stands in for the rows";
    show_all(list);
    ASSERT_TRUE(sim(list).empty_view);
    // empty_view holds the identity of the view's cell, which lies among the others in cells but
    // has no entry in shown.
    const auto& view = sim(list).cells.at(*sim(list).empty_view);
    EXPECT_EQ(view.kind, CellKind::Empty);
    EXPECT_EQ(label_text(headless->node(view.node)->children.at(0)), "Nothing here");

    items.set(items_of({"back"}));
    drain();
    EXPECT_EQ(native_ids(list), source_ids());
    EXPECT_FALSE(sim(list).empty_view);
    EXPECT_FALSE(sim(list).cells.contains(decoration_identity(DecorationKind::Empty))) << "its cell went with it";
}

TEST_F(ListTest, ThePropsTellTheRendererWhatTheListOffers) {
    const NodeId plain = mount(make_list().selection([] { return std::vector<std::size_t>{}; }));
    const auto* props = headless->node(plain)->props.get<ListProps>();
    ASSERT_TRUE(props);
    EXPECT_FALSE(props->selectable) << "a pushed selection alone makes no row selectable";
    EXPECT_EQ(props->separators, std::nullopt) << "the renderer's default until asked";

    const NodeId sectioned = mount(make_list()
                                       .row_height(32)
                                       .on_activate([](std::string) {})
                                       .delete_action(DeleteAction([](std::size_t) {}).label("Remove"))
                                       .separators(false)
                                       .sections([](std::size_t) { return std::uint64_t{0}; },
                                                 [](RowSignals<Item, std::string>) { return erase(label("header")); }));
    props = headless->node(sectioned)->props.get<ListProps>();
    ASSERT_TRUE(props);
    EXPECT_EQ(props->row_height_tag, 0u);
    EXPECT_EQ(props->row_height, 32);
    EXPECT_TRUE(props->activatable && props->selectable && props->sectioned);
    EXPECT_FALSE(props->deletable) << "a sectioned list offers no native delete";
    EXPECT_EQ(props->delete_label, "Remove");
    EXPECT_EQ(props->separators, std::optional(false)) << "turned off, not left to the renderer";
}

// The flag read at mount goes out with the props; each later value is
// sent to the native list as its option.
TEST_F(ListTest, TheNativeFlagGoesOutWithThePropsAndThenAsOptions) {
    auto flag = create_signal(owner, true);
    const NodeId list = mount(make_list().native_flag([flag] { return flag.get(); }).flag_a(true).flag_b(true));
    const auto* props = headless->node(list)->props.get<ListProps>();
    ASSERT_TRUE(props);
    EXPECT_TRUE(props->native_flag);
    EXPECT_EQ(props->flag_a, 1);
    EXPECT_EQ(props->flag_b, 1);
    drain();
    EXPECT_THAT(sim(list).options, IsEmpty()) << "the value at mount went out in the props";
    flag.set(false);
    drain();
    flag.set(true);
    drain();
    EXPECT_THAT(sim(list).options, ElementsAre(0, 1));

    // A constant cannot change after mount, so no option is sent. flag_a is not set on this list
    // and stays 0, where true made it 1 above.
    const NodeId fixed = mount(make_list().native_flag(true));
    drain();
    EXPECT_TRUE(headless->node(fixed)->props.get<ListProps>()->native_flag);
    EXPECT_EQ(headless->node(fixed)->props.get<ListProps>()->flag_a, 0);
    EXPECT_THAT(sim(fixed).options, IsEmpty());
}

// The second and fourth numbers are the cells' leading and trailing insets,
// added to the platform's; the first and third still make the spacers.
TEST_F(ListTest, EdgeInsetsReachTheCellsOfRowsHeadersAndDecorations) {
    items.set(items_of({"a", "b"}));
    const NodeId list = mount(make_list()
                                  .edge_spacers({8, 10, 0, 20})
                                  .header([] { return erase(label("top")); })
                                  .sections([](std::size_t) { return std::uint64_t{0}; },
                                            [](RowSignals<Item, std::string>) { return erase(label("section")); }));
    drain();
    show_all(list);
    // Position 0 is the spacer of 8, 1 the list's header, 2 the section's header, 3 and 4 the
    // rows. The third number is 0 and adds no spacer at the end.
    ASSERT_EQ(sim(list).shown.size(), 5u) << "the spacer, the list's header, the section's header and two rows";
    struct Case {
        const char* what;
        std::uint64_t position;
        double left, right;
    };
    // 300 is the width measured at and 12 the platform's inset for rows and section headers. A row
    // therefore runs from 12 + 10 = 22 to 300 - 12 - 20 = 268. The list's header has no platform
    // inset and runs from 10 to 280.
    for (const Case c : {Case{"row", 3, 12 + 10, 300 - 12 - 20}, Case{"section header", 2, 12 + 10, 300 - 12 - 20},
                         Case{"list header", 1, 10, 300 - 20}}) {
        SCOPED_TRACE(c.what);
        const std::uint64_t identity = sim(list).config.entry_key(c.position);
        with_tree([&](ListTree& t) { t.list_measure_row_at_width(list, identity, 300); });
        const auto& content = headless->node(sim(list).cells.at(identity).node)->children;
        ASSERT_FALSE(content.empty());
        const auto frame = headless->frame(content.front());
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->x, c.left);
        EXPECT_EQ(frame->x + frame->width, c.right);
    }
}

// A fixed row height is each row's height, whatever its content
// measures; a section's header is still as tall as its content.
TEST_F(ListTest, AFixedRowHeightIsEveryRowsHeight) {
    items.set(items_of({"a", "b"}));
    auto heights = [&](TaskList list) {
        const NodeId node = mount(std::move(list).sections([](std::size_t) { return std::uint64_t{0}; },
                                                           [](RowSignals<Item, std::string>) { return erase(label("section")); }));
        drain();
        show_all(node);
        std::vector<double> measured;
        for (std::uint64_t position = 0; position < sim(node).shown.size(); ++position) {
            const std::uint64_t identity = sim(node).config.entry_key(position);
            with_tree([&](ListTree& t) { t.list_measure_row_at_width(node, identity, 300); });
            measured.push_back(with_tree([&](ListTree& t) { return t.list_row_height(node, identity); }));
        }
        return measured;
    };
    const std::vector<double> content = heights(make_list());
    ASSERT_EQ(content.size(), 3u) << "the section's header and two rows";
    // If the content measured 70 too, the last check would pass without the fixed height doing
    // anything.
    ASSERT_NE(content[1], 70) << "the content must measure apart from the fixed height";
    EXPECT_THAT(heights(make_list().row_height(70)), ElementsAre(content[0], 70, 70));
}

TEST_F(ListTest, ABareListRegistersNoHandler) {
    // row_height only sets a size, so there is no event the node would have to listen for.
    EXPECT_TRUE(headless->node(mount(make_list().row_height(20)))->handlers.empty());
}

TEST_F(ListTest, AListValueMountsOnce) {
    TaskList list = make_list();
    mount(std::move(list));
    try {
        // The first mount took the list's parts away with the move. What is left must stop with a
        // Panic bearing this text instead of mounting as an empty list.
        mount(std::move(list));  // NOLINT: the moved-from value is the point
        FAIL() << "a second mount must stop";
    } catch (const Panic& panic) {
        EXPECT_STREQ(panic.what(), "List built once");
    }
}

} // namespace
} // namespace kuv::testing
