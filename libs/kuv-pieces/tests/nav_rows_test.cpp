/*
 * Follows sidebar entries on their way to visible rows and pages. make_destinations turns the
 * entries and the fallback into a table, collect_items runs the dynamic sources and takes a
 * snapshot of the items, and build_rows flattens that into header and item rows. The same table
 * answers which page, title and gate belong to a key. Pages of produced items enter it when
 * collect_items runs, so the order of calls matters for lookups. The remaining checks cover row
 * comparison and the list column.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_rows.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using Key = std::optional<std::string>;

// "header:<key>/<title>" or "item:<key>/<title>[<badge>]" per row, and the
// section key of each item row after a "^".
template <NavKey K>
std::vector<std::string> describe(const std::vector<NavRow<K>>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line = row.key + "/" + row.title;
        if (row.badge) line += "[" + *row.badge + "]";
        // A header row has no item and gets no mark. An item ahead of the first header has no
        // section key and gets none either.
        if (row.item && row.section_key) line += "^" + *row.section_key;
        out.push_back(line);
    }
    return out;
}

template <NavKey K>
std::vector<NavRow<K>> rows_of(NavSidebar<K> sidebar) {
    // The entries are copied into a new vector, so the table gets its own and the sidebar keeps
    // its list.
    auto table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
    return nav_sidebar::build_rows(nav_sidebar::collect_items(*table));
}

// The title differs from the key, so that a mix-up of the two shows: key a gives the row
// item:a/Ta.
NavItem<std::string> item(std::string key) { return NavItem<std::string>(key, "T" + key); }

// A page factory that mounts a label showing `text`.
auto page(std::string text) {
    // The text is captured by value, because the factory is called long after this function has
    // returned.
    return [text] { return erase(label(text)); };
}

class NavRowsTest : public CoreTest {
protected:
    // The text of the label a page factory mounted.
    std::string mounted_text(AnyPieceBox piece) {
        const NodeId node = with_owner(owner, [&] { return std::move(*piece).mount(root); });
        // A page that is not a label is reported by its node kind in angle brackets, so it cannot
        // be mistaken for a label's text.
        if (!headless->node(node)->props.get<LabelProps>()) return "<" + tree::node_kind(node).value_or("?") + ">";
        return headless->node_text(node).value();
    }
};

// Each case builds a sidebar and compares the complete list of described rows, so a surplus or
// misplaced header fails as much as a missing one.
TEST_F(NavRowsTest, SectionsGiveTheirHeaderToTheFirstEntryThatShowsUp) {
    struct Case {
        const char* name;
        NavSidebar<std::string> sidebar;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases;
    // The header takes its key from the first item, a, and both items point back to it with
    // header:a.
    cases.push_back({"a section opens with a header row keyed by its first item",
                     NavSidebar<std::string>().section("Smart", {item("a"), item("b")}),
                     {"header:a/Smart", "item:a/Ta^header:a", "item:b/Tb^header:a"}});
    // An absent item leaves no trace, and a header needs a shown item to take its key from, so
    // neither gives a row.
    cases.push_back({"only absent optional items: nothing at all",
                     NavSidebar<std::string>().section("Empty", {std::optional<NavItem<std::string>>()}),
                     {}});
    cases.push_back({"an absent first item hands the header to the next",
                     NavSidebar<std::string>().section("S", {std::optional<NavItem<std::string>>(), item("b")}),
                     {"header:b/S", "item:b/Tb^header:b"}});
    // The item's own header replaces the title given to section(), so Ignored does not appear, and
    // b joins the section its neighbour opened.
    cases.push_back({"a first item with its own header keeps it",
                     NavSidebar<std::string>().section("Ignored", {item("a").section("own", "Own"), item("b")}),
                     {"header:own/Own", "item:a/Ta^header:own", "item:b/Tb^header:own"}});
    // A section runs on until the next header, not just to the end of its section() call: b still
    // falls under header:a, and d under header:g.
    cases.push_back({"a later item continues the section, an item with a header opens one",
                     NavSidebar<std::string>()
                         .section("S", {item("a")})
                         .item(item("b"))
                         .item(item("c").section("g", "Groups"))
                         .item(item("d")),
                     {"header:a/S", "item:a/Ta^header:a", "item:b/Tb^header:a", "header:g/Groups",
                      "item:c/Tc^header:g", "item:d/Td^header:g"}});
    cases.push_back({"items before the first header have no section key",
                     NavSidebar<std::string>().item(item("lead")).section("S", {item("a")}),
                     {"item:lead/Tlead", "header:a/S", "item:a/Ta^header:a"}});
    // The source runs while items are collected, and its first item, x, gives the header its key
    // just as a declared item would.
    cases.push_back({"a dynamic section's header goes to its first produced item",
                     NavSidebar<std::string>().dynamic_section(
                         "Lists", [] { return std::vector{item("x"), item("y")}; }),
                     {"header:x/Lists", "item:x/Tx^header:x", "item:y/Ty^header:x"}});
    cases.push_back({"an empty source shows no header",
                     NavSidebar<std::string>().dynamic_section("Lists", [] { return std::vector<NavItem<std::string>>(); }),
                     {}});
    // As with declared items, the first item's own header wins over the section's title, and y
    // follows it.
    cases.push_back({"a source whose first item has a header shows that one",
                     NavSidebar<std::string>().dynamic_section(
                         "Lists", [] { return std::vector{item("x").section("tags", "Tags"), item("y")}; }),
                     {"header:tags/Tags", "item:x/Tx^header:tags", "item:y/Ty^header:tags"}});
    cases.push_back({"an empty sidebar", NavSidebar<std::string>(), {}});
    // Rows are not merged by key, so row keys need not be unique.
    cases.push_back({"two items with one key text give two rows with one key",
                     NavSidebar<std::string>().item(item("a")).item(item("a")),
                     {"item:a/Ta", "item:a/Ta"}});
    // Taken by non-const reference because each sidebar is moved out of its case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(rows_of(std::move(c.sidebar))), c.rows);
    }
}

// A key type that can itself be empty must still give usable rows. The item without a key gets the
// row key item: with nothing after it. A header without a key takes that of its item, as in
// header:inbox.
TEST_F(NavRowsTest, AbsentOptionalKeysReadAsTheEmptyText) {
    auto sidebar = NavSidebar<Key>()
                       .section("Smart", {NavItem<Key>(std::nullopt, "None")})
                       .item(NavItem<Key>(Key("inbox"), "Inbox").section(NavSectionHeader{std::nullopt, "Untitled"}));
    const auto rows = rows_of(std::move(sidebar));
    EXPECT_THAT(describe(rows), ElementsAre("header:/Smart", "item:/None^header:", "header:inbox/Untitled",
                                            "item:inbox/Inbox^header:inbox"));
    // The outer optional tells whether the row has an item, the inner one is the item's key. Row 1
    // is an item whose key is absent; row 0 is a header and has no item at all.
    EXPECT_EQ(rows[1].item, std::optional<Key>(Key()));
    EXPECT_FALSE(rows[0].item);
}

TEST_F(NavRowsTest, ItemValuesTravelIntoTheirRow) {
    const auto tint = Color::role(PaletteRole::Accent);
    const auto detail_tint = Color::literal({0.1, 0.2, 0.3, 1});
    // Icon is set twice on purpose, to show which call counts.
    const auto rows = rows_of(NavSidebar<std::string>().item(item("a")
                                                                 .icon("first-symbolic")
                                                                 .icon("mail-symbolic")
                                                                 .tint(tint)
                                                                 .badge("3")
                                                                 .detail("more")
                                                                 .detail_tint(detail_tint)
                                                                 .menu({MenuSeparator{}})));
    // Without a header there is just the item's row; the assertion protects the indexing that
    // follows.
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].icon, "mail-symbolic") << "the last icon wins";
    EXPECT_EQ(rows[0].tint, tint);
    EXPECT_EQ(rows[0].badge, "3");
    EXPECT_EQ(rows[0].detail, "more");
    EXPECT_EQ(rows[0].detail_tint, detail_tint);
    EXPECT_EQ(rows[0].menu.size(), 1U);
}

// The badge, the section title and the source are all given as functions that read signals, and
// the rows must follow each of them.
TEST_F(NavRowsTest, RowsFollowTheSignalsOfTitlesBadgesAndSources) {
    // Starts empty, so the first rows show no badge although one is set on the item.
    auto count = create_signal(owner, std::string());
    auto lists = create_signal(owner, std::vector<std::string>());
    auto title = create_signal(owner, std::string("Lists"));
    auto sidebar = NavSidebar<std::string>()
                       .item(item("inbox").badge([count] { return count.get(); }))
                       .dynamic_section([title] { return title.get(); }, [lists] {
                           std::vector<NavItem<std::string>> items;
                           for (const auto& key : lists.get()) items.push_back(item(key));
                           return items;
                       });
    auto table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
    std::vector<std::vector<std::string>> seen_rows;
    with_owner(owner, [&] {
        // Collecting and building inside the effect makes the signals read on the way its
        // dependencies. Each run adds one list of rows, the first of them on creation.
        create_effect([&] { seen_rows.push_back(describe(nav_sidebar::build_rows(nav_sidebar::collect_items(*table)))); });
    });

    // Every change is drained by itself, so the four changes and the first run give five lists.
    count.set("2");
    drain_effects();
    lists.set({"work"});
    drain_effects();
    // Set once the list has an item, because an empty source shows no header. The title changes
    // while the row key stays header:work.
    title.set("Listen");
    drain_effects();
    count.set("");
    drain_effects();
    EXPECT_THAT(seen_rows, ElementsAre(ElementsAre("item:inbox/Tinbox"), ElementsAre("item:inbox/Tinbox[2]"),
                                       ElementsAre("item:inbox/Tinbox[2]", "header:work/Lists", "item:work/Twork^header:work"),
                                       ElementsAre("item:inbox/Tinbox[2]", "header:work/Listen", "item:work/Twork^header:work"),
                                       ElementsAre("item:inbox/Tinbox", "header:work/Listen", "item:work/Twork^header:work")))
        << "an empty badge shows none";
}

TEST_F(NavRowsTest, RowChangedComparesTheSixShownValuesAndNaNNeverEquals) {
    // Makes a table of one item without a fallback and returns its snapshot, so index 0 is the
    // item to compare.
    const auto snapshot_of = [](NavItem<std::string> only) {
        auto table = nav_sidebar::make_destinations<std::string>({std::move(only)}, nullptr);
        return nav_sidebar::collect_items(*table);
    };
    const auto base = snapshot_of(item("a").badge("1"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        NavItem<std::string> changed;
        bool differs;
    };
    // Each case but the first departs from the base in one respect. The last has another key but
    // the same title, Ta, and badge: the key does not count as a shown value, so the row is not
    // reported as changed.
    std::vector<Case> cases{
        {"same values", item("a").badge("1"), false},
        {"other title", NavItem<std::string>("a", "Other").badge("1"), true},
        {"other badge", item("a").badge("2"), true},
        {"icon added", item("a").badge("1").icon("x"), true},
        {"tint added", item("a").badge("1").tint(Color::role(PaletteRole::Accent)), true},
        {"detail added", item("a").badge("1").detail("d"), true},
        {"other key, same values", NavItem<std::string>("b", "Ta").badge("1"), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nav_sidebar::row_changed(base, snapshot_of(std::move(c.changed)), 0), c.differs);
    }
    // NaN is unequal to itself in floating-point comparison, so even a snapshot compared with
    // itself reports a change.
    const auto with_nan = snapshot_of(item("a").tint(Color::literal({nan, 0, 0, 1})));
    EXPECT_TRUE(nav_sidebar::row_changed(with_nan, with_nan, 0));
    const auto rows = nav_sidebar::build_rows(with_nan);
    EXPECT_NE(rows, rows) << "rows with a NaN colour are always treated as changed";
}

// The key both is declared twice and also produced, made comes from the source alone, and plain is
// declared without a page. Between them they reach each step of the lookup that has a page to
// show.
TEST_F(NavRowsTest, DestinationsPreferDeclaredThenProducedThenFallbackThenEmpty) {
    auto produced = create_signal(owner, true);
    auto sidebar = NavSidebar<std::string>()
                       .item(item("both").destination(page("declared first")))
                       .item(item("both").destination(page("declared last")))
                       .item(item("plain"))
                       .dynamic_section("Lists",
                                        [produced] {
                                            std::vector<NavItem<std::string>> items;
                                            // Switching the signal off empties the source, as if
                                            // its items had been removed.
                                            if (!produced.get()) return items;
                                            items.push_back(item("both").destination(page("produced both")));
                                            items.push_back(item("made").destination(page("made v1")));
                                            items.push_back(item("made").destination(page("made v2")));
                                            return items;
                                        })
                       .fallback([](const std::string& key) { return erase(label("fallback " + key)); });
    auto table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
    // Looks up the page for a key and mounts it, so the checks compare what would be shown.
    const auto open = [&](const std::string& key) { return mounted_text(nav_sidebar::destination_view(*table, key)); };

    EXPECT_EQ(open("made"), "fallback made") << "a produced page is known only once the source ran";
    (void)nav_sidebar::collect_items(*table);
    // Among declared pages for one key the last wins, and the produced page for the same key is
    // passed over.
    EXPECT_EQ(open("both"), "declared last");
    EXPECT_EQ(open("made"), "made v2");
    // An item without a destination counts as having no page, so the lookup goes on to the
    // fallback.
    EXPECT_EQ(open("plain"), "fallback plain");

    // No effect watches the signal here, so the source does not run again until the items are
    // collected anew.
    produced.set(false);
    (void)nav_sidebar::collect_items(*table);
    EXPECT_EQ(open("made"), "made v2") << "a key keeps its page after its item left the source";

    // With neither a destination nor a fallback the lookup still returns a piece that can be
    // mounted; it gives a layout node, hence the bracketed text.
    auto bare = nav_sidebar::make_destinations<std::string>({item("x")}, nullptr);
    EXPECT_EQ(mounted_text(nav_sidebar::destination_view(*bare, std::string("x"))), "<kuv.layout>");
}

TEST_F(NavRowsTest, GatedKeysAndDeclaredTitles) {
    auto sidebar = NavSidebar<std::string>()
                       .item(NavItem<std::string>("a", "First A"))
                       .item(NavItem<std::string>("a", "Second A").gated())
                       .dynamic_section("S", [] { return std::vector{NavItem<std::string>("p", "Produced").gated()}; });
    auto table = nav_sidebar::make_destinations(std::vector(sidebar.entries()), sidebar.fallback());
    // One gated entry is enough to gate its key, even though the first entry for a is not gated.
    EXPECT_TRUE(nav_sidebar::is_gated(*table, "a"));
    // The source's item is found although this test never collects the items, unlike produced
    // pages, which need that first.
    EXPECT_TRUE(nav_sidebar::is_gated(*table, "p"));
    EXPECT_FALSE(nav_sidebar::is_gated(*table, "q"));
    ASSERT_TRUE(nav_sidebar::title_for_key(*table, "a"));
    // The first declared title wins, whereas for destinations the last declared page does.
    EXPECT_EQ(nav_sidebar::title_for_key(*table, "a")->get_untracked(), "First A");
    EXPECT_FALSE(nav_sidebar::title_for_key(*table, "p")) << "sources are skipped";

    // Nothing is gated in this table, and c does not occur in it at all; an unknown key also
    // answers false.
    auto ungated = nav_sidebar::make_destinations<std::string>({item("a"), item("b")}, nullptr);
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(nav_sidebar::is_gated(*ungated, key));
    }
}

// The column is moved into the sidebar, which then offers its parts separately: the width of 370,
// the title, the view and the shown_for predicate, the last under the name gated_keys.
TEST_F(NavRowsTest, ListColumnIsTakenApartIntoTheSidebar) {
    auto column = NavListColumn<std::string>([] { return erase(label("list")); }, 370)
                      .title([] { return std::string("Items"); })
                      .shown_for([](const std::string& key) { return key != "settings"; });
    auto sidebar = NavSidebar<std::string>().list_column(std::move(column));
    EXPECT_EQ(sidebar.content_list_width(), 370);
    ASSERT_TRUE(sidebar.content_list_title());
    EXPECT_EQ(sidebar.content_list_title()->get_untracked(), "Items");
    ASSERT_TRUE(sidebar.gated_keys());
    // The predicate keeps its sense: true means the list is shown for that key, so settings
    // answers false and inbox true.
    EXPECT_FALSE((*sidebar.gated_keys())("settings"));
    EXPECT_TRUE((*sidebar.gated_keys())("inbox"));
    EXPECT_TRUE(sidebar.content_list());
    // shown_for fills the key predicate alone; no gate was given, so gate() stays empty.
    EXPECT_FALSE(sidebar.gate());
}

} // namespace
} // namespace kuv::testing
