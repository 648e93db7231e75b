// A navigation sidebar's optional parts on real widgets: the tab strip's add
// button clicked through the X server, the menu's open state and its press,
// each row's progress bar, the
// sidebar's own drag list where GTK reorders a navigation list only in part,
// a kept selection whose item left, and the context menus of sectioned rows.
#include "controls_fixture.hpp"
#include "list_drops.hpp"
#include "menu_test_support.hpp"

#include "../src/nav/nav_menu.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

using Key = std::string;
using Fractions = std::vector<std::pair<Key, std::optional<double>>>;

// Mounts a navigation sidebar with string keys in a shown window, then checks both what its
// widgets show and what its user hears. A test takes the piece from sidebar() or builds its own
// and passes it to mount_sidebar(). That call must come first, because found(), menu_row() and
// bar_of() look into the mounted tree. State goes in through signals: a test sets one, drains the
// effects and reads the widgets. What arrives through the main loop, such as clicks and layout, is
// awaited with run_until.
class NavSidebarParts : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        // As the program does: lists post their row requests.
        install_main_poster([](OnceFn<void()> work) {
            // The work runs from a later idle turn, not inside the call that posts it. The lambda
            // is mutable because the work is moved out of the capture, which would otherwise be
            // const.
            idle_add_once([work = std::move(work)]() mutable { run_or_defer(std::move(work)); });
        });
        kuv::nav::reset();
        selection.emplace(create_signal(owner, Key()));
    }
    void TearDown() override {
        Controls::TearDown();
        kuv::nav::reset();
    }

    static NavItem<Key> item(const Key& key) {
        // The key is captured by value, since the destination runs after this call's reference may
        // be gone. Row and page texts differ on purpose: key "a" gives the row "Item a" and the
        // page "Page a", so a label search tells them apart.
        return NavItem<Key>(key, "Item " + key).destination([key] { return erase(label("Page " + key)); });
    }
    // "a", "b" and "c" under "Lists".
    NavSidebar<Key> sidebar() {
        // Returned by value, so a test can chain more settings, such as tabs or progress, before
        // it mounts the piece.
        return NavSidebar<Key>()
            .section("Lists", {item("a"), item("b"), item("c")})
            .selected_by(Binding<Key>::of(*selection))
            .title("Planner")
            .style(NavMode::Split)
            .unroutable()
            .without_sidebar_toggle();
    }
    NodeId mount_sidebar(NavSidebar<Key> piece) {
        // Set before the mount, so that an event raised while mounting already finds the sink. The
        // node comes as a packed number and is unpacked to the id that event_sink takes.
        set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
        // The sidebar fills the window, as in the program.
        const NodeId framed = with_owner(owner, [&] {
            return mount_piece(modifiable(std::move(piece).boxed()) | kuv::frame(400, 300), root);
        });
        // The order matters: effects may still change the tree, the layout then works on what they
        // left, and the window is shown last.
        drain_effects();
        tree::relayout();
        show();
        // The "kuv.nav" node, at or below the frame's.
        NodeId nav = framed;
        while (tree::node_kind(nav) != "kuv.nav") nav = tree::first_child(nav).value();
        return nav;
    }
    // For ids that must be there: the result is taken without a check. A test that expects an id
    // to be absent asks find_by_element_id itself.
    GtkWidget* found(const char* element_id) { return widget_of(tree::find_by_element_id(element_id).value()); }
    // Null when the list has no row at the index, as GTK returns it.
    GtkListBoxRow* menu_row(int index) { return gtk_list_box_get_row_at_index(nav::nav_menu_list(found("nav_menu")), index); }
    // The fraction a menu row's bar shows; none without a bar.
    std::optional<double> bar_of(int index) {
        GtkWidget* bar = find_widget(GTK_WIDGET(menu_row(index)), [](GtkWidget* widget) { return GTK_IS_PROGRESS_BAR(widget); });
        // No value rather than 0, which a bar at its very start would read as well.
        if (bar == nullptr) return std::nullopt;
        return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar));
    }
    // The cell a row list shows at the position, once it has its height.
    static GtkWidget* shown_cell(GtkWidget* outer, std::uint64_t position) {
        // Sees just the rows the list has bound at this moment. There may be none yet, or a bound
        // cell may still lack a height, so a test first waits in run_until for the last position
        // it needs.
        const auto shown = lists::list_snapshot(outer);
        if (!shown) return nullptr;
        for (const auto& row : shown->bound)
            if (row.position == position && gtk_widget_get_height(row.cell) > 0) return row.cell;
        return nullptr;
    }
    static bool shows_label(GtkWidget* root_widget, const std::string& text) {
        // The label has to be mapped, so text that exists in a hidden part of the sidebar does not
        // count. The whole text must match, not a piece of it.
        return find_widget(root_widget, [&](GtkWidget* widget) {
                   return GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && text == gtk_label_get_text(GTK_LABEL(widget));
               }) != nullptr;
    }

    // Optional because the signal is made in SetUp, after the fixture itself has been constructed.
    std::optional<Signal<Key>> selection;
};

TEST_F(NavSidebarParts, TheTabStripsAddButtonReachesTheSidebarsUser) {
    std::vector<std::string> heard;
    const NodeId nav = mount_sidebar(sidebar()
                                         .tabs(NavSidebarTabs{"New list", NewTabButton::Shown})
                                         .on_node_event([&](const Value& value) {
                                             // Events of other kinds are passed over, so the list
                                             // holds nothing but names of custom events.
                                             if (const auto* custom = value.get<ev::Custom>()) heard.push_back(custom->name);
                                         }));
    GtkWidget* add = nullptr;
    ASSERT_TRUE(run_until([&] {
        // The button is recognised by its tooltip, which is the label given to the tabs. The null
        // check comes first because a std::string cannot be built from a null pointer.
        add = find_widget(widget_of(nav), [](GtkWidget* widget) {
            const char* tip = gtk_widget_get_tooltip_text(widget);
            return GTK_IS_BUTTON(widget) && tip != nullptr && std::string(tip) == "New list";
        });
        // A real click needs a place on the screen, so it is not enough that the button exists.
        return add != nullptr && gtk_widget_get_mapped(add) && gtk_widget_get_width(add) > 0;
    })) << "the tabs' add button, labelled";
    click_widget(add);
    ASSERT_TRUE(run_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"kuv:tab-new"});
}

// The menu shows whether the sidebar's user holds it open; a press opens it
// through the user's action, and closing it is the user's to do.
TEST_F(NavSidebarParts, TheMenuShowsItsOpenStateAndAPressOpensIt) {
    const auto open = create_signal(owner, false);
    int opened = 0;
    // The first function reads the state, the second is the action a press runs. The action counts
    // itself and also opens the menu, so the count tells a press apart from a change of the signal
    // alone.
    mount_sidebar(sidebar().menu_extras(NavMenuToggle{[open] { return open.get(); }, [&, open] {
        ++opened;
        open.set(true);
    }}));
    const auto toggle = [&] {
        return find_widget(found("nav_menu"), [](GtkWidget* widget) { return GTK_IS_TOGGLE_BUTTON(widget); });
    };
    const auto shown_open = [&] { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle())) != FALSE; };
    // A second view of the same state: the readout the tree gives for the menu's node, which must
    // agree with the toggle button.
    const auto read_back = [&] {
        const NodeId menu = tree::find_by_element_id("nav_menu").value();
        const AnyValue read = with_tree([&](Tree& tree) { return tree.read_native_value(menu); });
        return read.get<NativeReadout>()->checked;
    };
    ASSERT_NE(toggle(), nullptr);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(toggle()) && gtk_widget_get_width(toggle()) > 0; }))
        << "shown from the start";
    EXPECT_FALSE(shown_open());
    EXPECT_EQ(read_back(), false);

    click_widget(toggle());
    ASSERT_TRUE(run_until([&] { return opened == 1 && shown_open(); }));
    EXPECT_EQ(read_back(), true);
    // Closed by the signal, without a press. The button has to follow, and the count stays at 1
    // because following the state must not run the action again.
    open.set(false);
    drain_effects();
    EXPECT_FALSE(shown_open()) << "the menu follows its user's state";
    EXPECT_EQ(opened, 1);
}

TEST_F(NavSidebarParts, EachRowShowsItsProgressAndFollowsIt) {
    // One fraction in range, one above it and one that is not a number. The bars are expected at
    // 0.5, at 1.0 and not at all.
    const auto fractions = create_signal(owner, Fractions{{"a", 0.5}, {"b", 2.0}, {"c", std::nan("")}});
    mount_sidebar(sidebar().progress([fractions] { return fractions.get(); }));
    ASSERT_TRUE(run_until([&] { return bar_of(0).has_value(); }));
    EXPECT_DOUBLE_EQ(bar_of(0).value(), 0.5);
    EXPECT_DOUBLE_EQ(bar_of(1).value(), 1.0) << "clamped";
    EXPECT_FALSE(bar_of(2)) << "no usable fraction, no bar";

    GtkListBoxRow* kept_row = menu_row(0);
    // One update covers three changes: "a" moves to 0.75, "b" is missing and loses its bar, and
    // "c" gains one at 0.25 where NaN gave none.
    fractions.set(Fractions{{"a", 0.75}, {"c", 0.25}});
    drain_effects();
    EXPECT_EQ(menu_row(0), kept_row) << "the row stays; only what it shows changes";
    EXPECT_DOUBLE_EQ(bar_of(0).value(), 0.75);
    EXPECT_FALSE(bar_of(1)) << "left out of the source";
    EXPECT_DOUBLE_EQ(bar_of(2).value(), 0.25);
}

// GTK reorders a navigation list only in part, so a draggable sidebar shows
// its rows in its own list, whose drops the drag rules decide.
TEST_F(NavSidebarParts, ADraggableSidebarsRowsAreDraggedUnderItsRules) {
    std::vector<std::pair<Key, Key>> moved;
    NavReorderDrag<Key> drag;
    drag.mobility = std::make_shared<const NavMobilityFn<Key>>([](const Key& key) {
        return key == "a" ? NavMobility::Fixed : NavMobility::Movable;
    });
    // The handler just records the pair. It does not reorder the items, so the positions used
    // below stay valid after a drop.
    drag.handler = std::make_shared<const NavReorderHandler<Key>>([&](Key from, Key to) { moved.emplace_back(from, to); });
    mount_sidebar(sidebar().draggable(drag));
    ASSERT_FALSE(tree::find_by_element_id("nav_menu")) << "the draggable setting is not dropped";
    GtkWidget* outer = found("nav_reorder_list");
    const auto cell_at = [&](std::uint64_t position) { return shown_cell(outer, position); };
    // The "Lists" header, then a, b and c.
    ASSERT_TRUE(run_until([&] { return cell_at(3) != nullptr; }));
    EXPECT_TRUE(shows_label(cell_at(0), "Lists"));
    EXPECT_TRUE(shows_label(cell_at(3), "Item c"));

    // With the header at 0, position 2 is "b" and position 1 is "a", the fixed one. The drop must
    // be refused and the handler must not hear of it.
    EXPECT_FALSE(drop_row_onto(outer, cell_at(2), 2, cell_at(1))) << "the fixed row is in the way";
    EXPECT_TRUE(moved.empty());
    // Position 3 is "c" and position 2 is "b". Neither is fixed, so the handler gets the dragged
    // key first and the key it was dropped on second.
    EXPECT_TRUE(drop_row_onto(outer, cell_at(3), 3, cell_at(2)));
    EXPECT_EQ(moved, (std::vector<std::pair<Key, Key>>{{"c", "b"}}));
}

TEST_F(NavSidebarParts, AKeptSelectionKeepsItsPageAfterItsItemLeft) {
    const auto keys = create_signal(owner, std::vector<Key>{"a", "draft"});
    const NodeId nav = mount_sidebar(NavSidebar<Key>()
                                         .dynamic_section("Lists",
                                                          [keys] {
                                                              // The items are built anew from the signal's keys,
                                                              // so setting the keys is how an item leaves the
                                                              // sidebar.
                                                              std::vector<NavItem<Key>> items;
                                                              for (const auto& key : keys.get()) items.push_back(item(key));
                                                              return items;
                                                          })
                                         .selected_by(Binding<Key>::of(*selection))
                                         .style(NavMode::Split)
                                         .unroutable()
                                         .without_sidebar_toggle()
                                         .keep([](const Key& key) { return key == "draft"; }));
    // Showing the window focuses, and so chooses, the first row: GTK's way.
    ASSERT_TRUE(run_until([&] { return selection->get_untracked() == "a"; }));
    selection->set("draft");
    drain_effects();
    // The page has to be up before its item leaves; otherwise the later check could not show that
    // it stayed.
    ASSERT_TRUE(run_until([&] { return shows_label(widget_of(nav), "Page draft"); }));
    // Removes the very item that is selected. "draft" is the one key the keep rule accepts, so
    // selection and page must outlast the row.
    keys.set({"a"});
    drain_effects();
    // Row 1 was "draft", so a null there means that "a" alone is left.
    ASSERT_TRUE(run_until([&] { return gtk_list_box_get_row_at_index(nav::nav_menu_list(found("nav_menu")), 1) == nullptr; }))
        << "the item left the rows";
    EXPECT_TRUE(shows_label(widget_of(nav), "Page draft"));
    EXPECT_EQ(selection->get_untracked(), "draft");
    EXPECT_EQ(gtk_list_box_get_selected_row(nav::nav_menu_list(found("nav_menu"))), nullptr)
        << "no row stands for the kept key";
}

// A secondary click on a sectioned sidebar's row opens its item's menu.
TEST_F(NavSidebarParts, ASectionedRowOpensItsItemsMenu) {
    // "a" gets a menu and "b" does not, which gives the test both cases. The numbers 40 and 41
    // return at the end in the action names "kuvmenu.a40" and "kuvmenu.a41".
    auto with_menu = item("a").menu({testing::menu_row("Rename", 40), testing::menu_row("Remove", 41)});
    mount_sidebar(NavSidebar<Key>()
                      .section("Lists", {std::move(with_menu), item("b")})
                      .selected_by(Binding<Key>::of(*selection))
                      .style(NavMode::Split)
                      .unroutable()
                      .without_sidebar_toggle()
                      .sectioned({}));
    GtkWidget* outer = found("nav_sections");
    const auto cell_at = [&](std::uint64_t position) { return shown_cell(outer, position); };
    ASSERT_TRUE(run_until([&] { return cell_at(2) != nullptr; })) << "the header, then a and b";
    // Searched from the window down, and anew at each call, since the popover is not there until a
    // click opens it.
    const auto open_menu = [&] { return find_of_type(window, "GtkPopoverMenu"); };
    const auto shown_rows = [&](GtkWidget* popover) {
        std::vector<std::pair<std::string, std::string>> rows;
        collect_rows(gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(popover)), rows);
        return rows;
    };

    // Where the user points: at the row's title.
    const auto title_of = [&](std::uint64_t position) {
        return find_widget(cell_at(position), [](GtkWidget* widget) { return GTK_IS_LABEL(widget) && gtk_widget_get_width(widget) > 0; });
    };
    // Button 3 is the secondary button in X. The row without a menu goes first, while no popover
    // can be left from another click, and the fixed wait gives a wrong one time to appear.
    click_widget(title_of(2), 3);
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(open_menu(), nullptr) << "an item without a menu shows none";
    click_widget(title_of(1), 3);
    GtkWidget* popover = nullptr;
    // The search result is stored inside the condition, so the popover that ended the wait is the
    // one read below.
    ASSERT_TRUE(run_until([&] { return (popover = open_menu()) != nullptr && gtk_widget_get_mapped(popover); }));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(shown_rows(popover), (Rows{{"Rename", "kuvmenu.a40"}, {"Remove", "kuvmenu.a41"}}));
}

} // namespace
} // namespace kuv::gtk::testing
