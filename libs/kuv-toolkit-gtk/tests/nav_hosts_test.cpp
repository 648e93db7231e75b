// Navigation hosts through real widgets: pushing, popping and going back in
// a stack, the columns of a split host, and a switcher's pages.
#include "nav_fixture.hpp"

#include "../src/lib/toolkit_state.hpp"
#include "../src/nav/nav_hosts.hpp"

#include <kuv/spec/navigation_props.hpp>

#include <adwaita.h>

#include <optional>

namespace kuv::gtk::testing {
namespace {

// Runs the navigation hosts on real GTK and libadwaita widgets: a stack, split columns, a switcher
// and tabs. Hosts go under the root and pages under their host, made from the props these helpers
// fill in. The tests keep two sources of change apart: what is done through the tree alters the
// widgets without the host hearing of it, while a change made on the widgets comes back as an
// event for the host. Event counts are therefore checked beside the widgets' state.
NavProps with_style(std::uint8_t style) {
    NavProps props;
    props.style = style;
    return props;
}

NavProps with_content_column(double width, bool shown) {
    NavProps props;
    props.list_column_width = width;
    props.list_column_shown = shown;
    return props;
}

// A page goes to the detail pane unless told otherwise, so only sidebar pages name one.
NavPageProps page(std::string title, NavPane pane = NavPane::Detail) {
    NavPageProps props;
    props.title = std::move(title);
    props.pane = pane;
    return props;
}

// Starts each test with one stack host, on screen and still without pages. Tests read the
// leaflet's page count for what is on the stack and the host's dismiss events for what was
// reported. The two are checked separately, since a pop by update changes the first and not the
// second.
class NavStackTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        host_node = make("kuv.nav", with_style(NavStyle::stack));
        tree->append_child(root, host_node);
        leaflet = ADW_LEAFLET(widget_of(host_node));
        show();
    }

    NodeId push(std::string title) {
        const NodeId pushed = make("kuv.nav_page", page(std::move(title)));
        tree->append_child(host_node, pushed);
        return pushed;
    }
    std::size_t page_count() const {
        // The caller owns a reference to the returned model and has to drop it after counting.
        GtkSelectionModel* pages = adw_leaflet_get_pages(leaflet);
        const std::size_t count = g_list_model_get_n_items(G_LIST_MODEL(pages));
        g_object_unref(pages);
        return count;
    }
    GtkWidget* shown() const { return adw_leaflet_get_visible_child(leaflet); }
    GtkWidget* back_button() const {
        // Recognised by its icon; null when the visible page has no such button.
        return find_widget(shown(), [](GtkWidget* widget) {
            return GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_icon_name(GTK_BUTTON(widget)), "go-previous-symbolic") == 0;
        });
    }
    // Counts over all events since set-up. Nothing is reset between steps, so a later check has to
    // expect the running total.
    std::size_t dismissals(ev::DismissReason reason) const {
        std::size_t count = 0;
        for (const Event& event : events_for(host_node)) {
            const auto* dismissed = event.get<ev::DismissRequested>();
            if (dismissed && dismissed->reason == reason) ++count;
        }
        return count;
    }
    // The pages the user left, each already gone from the view.
    std::size_t back_events() const { return dismissals(ev::DismissReason::AlreadyPopped); }
    // The back steps the framework was asked to decide.
    std::size_t back_requests() const { return dismissals(ev::DismissReason::BackRequest); }

    NodeId host_node;
    AdwLeaflet* leaflet = nullptr;
};

TEST_F(NavStackTest, PushedPagesAreShownOnTopWithTheirTitleAndBackButton) {
    ASSERT_TRUE(ADW_IS_LEAFLET(leaflet));
    const NodeId first = push("Inbox");
    // The first page is the host's own content: no header of its own.
    EXPECT_EQ(shown(), widget_of(first));
    EXPECT_EQ(back_button(), nullptr);

    const NodeId second = push("Task");
    EXPECT_EQ(page_count(), 2u);
    // Above the first page, the leaflet's child is a wrapper that holds the header as well, so the
    // page's widget lies somewhere inside it. For the first page the two are the same widget.
    EXPECT_TRUE(gtk_widget_is_ancestor(widget_of(second), shown()));
    GtkWidget* title = find_widget(shown(), [](GtkWidget* widget) { return ADW_IS_WINDOW_TITLE(widget); });
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(adw_window_title_get_title(ADW_WINDOW_TITLE(title)), "Task");
    EXPECT_NE(back_button(), nullptr);
    // An untitled page still has a title.
    const NodeId third = tree->create_node("kuv.nav_page", AnyValue{}, std::make_shared<IntrinsicDelegate>(), {},
                                           kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(host_node, third);
    // This page was made with an empty `AnyValue` in place of `NavPageProps`, and its header falls
    // back to "Kuv".
    title = find_widget(shown(), [](GtkWidget* widget) { return ADW_IS_WINDOW_TITLE(widget); });
    EXPECT_STREQ(adw_window_title_get_title(ADW_WINDOW_TITLE(title)), "Kuv");
    EXPECT_TRUE(events_for(host_node).empty()) << "pushing is the framework's own change";
}

TEST_F(NavStackTest, PopUpdateRemovesTheTopPageWithoutAnEvent) {
    const NodeId first = push("Inbox");
    push("Task");
    tree->apply_update(host_node, nav_command::Pop{}, kuv::Relayout::No);
    EXPECT_EQ(page_count(), 1u);
    EXPECT_EQ(shown(), widget_of(first));
    EXPECT_EQ(back_events(), 0u);
    // Popping the last page is refused: the host always shows a page.
    tree->apply_update(host_node, nav_command::Pop{}, kuv::Relayout::No);
    EXPECT_EQ(page_count(), 1u);
}

TEST_F(NavStackTest, BackButtonPopsThePageAndTellsTheHost) {
    const NodeId first = push("Inbox");
    const NodeId second = push("Task");
    g_signal_emit_by_name(back_button(), "clicked");
    // The pop need not be finished when the click returns, so the main loop runs until one page is
    // left.
    ASSERT_TRUE(run_until([&] { return page_count() == 1; }));
    EXPECT_EQ(shown(), widget_of(first));
    EXPECT_EQ(back_events(), 1u);
    // The popped page's node stays the framework's to detach.
    EXPECT_TRUE(tree->contains(second));
    // The page has already left the leaflet while its node is still the host's child. Detaching
    // the node now must not take a second page away, so the count stays at 1.
    tree->detach(second);
    EXPECT_EQ(page_count(), 1u);
}

TEST_F(NavStackTest, BlockedBackKeepsThePageAndAsksTheFrameworkUntilUnblocked) {
    push("Inbox");
    push("Editor");
    tree->apply_update(host_node, nav_command::LockBack{true}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_widget_get_sensitive(back_button())) << "the button asks, so it stays usable";
    // Going back by swipe is handled inside the leaflet and would not ask anyone, so the lock
    // switches it off there.
    EXPECT_FALSE(adw_leaflet_get_can_navigate_back(leaflet));
    g_signal_emit_by_name(back_button(), "clicked");
    ASSERT_TRUE(run_until([&] { return back_requests() == 1; }));
    // Runs what is already queued, so that a late pop or a second request would show in the three
    // checks below.
    ASSERT_TRUE(run_queued_steps());
    EXPECT_EQ(page_count(), 2u);
    EXPECT_EQ(back_events(), 0u);
    EXPECT_EQ(back_requests(), 1u) << "the framework decides whether the page goes";

    tree->apply_update(host_node, nav_command::LockBack{false}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_widget_get_sensitive(back_button()));
    g_signal_emit_by_name(back_button(), "clicked");
    ASSERT_TRUE(run_until([&] { return page_count() == 1; }));
    // With the lock gone the click pops by itself: this count goes from 0 to 1, where the locked
    // click had raised the requests instead.
    EXPECT_EQ(back_events(), 1u);
}

TEST_F(NavStackTest, DetachedPageStaysPushedUntilPopped) {
    push("Inbox");
    const NodeId second = push("Task");
    GtkWidget* detached = widget_of(second);
    tree->detach(second);
    // Detaching frees the page's widget but not its place on the stack. The count stays at 2 until
    // the `Pop` below brings it to 1.
    EXPECT_EQ(page_count(), 2u);
    EXPECT_EQ(gtk_widget_get_parent(detached), nullptr) << "the page's widget is free for another place";
    tree->apply_update(host_node, nav_command::Pop{}, kuv::Relayout::No);
    EXPECT_EQ(page_count(), 1u);
}

TEST_F(NavStackTest, DestroyedHostForgetsItsArrangement) {
    push("Inbox");
    push("Task");
    GtkWidget* host_widget = widget_of(host_node);
    // The record is keyed by the widget's address. An entry left behind could be taken for a later
    // widget that happens to get the same address.
    ASSERT_TRUE(detail::toolkit_state().nav_containers.contains(host_widget));
    // A weak reference shows when the widget is really gone without keeping it alive.
    GWeakRef gone;
    g_weak_ref_init(&gone, host_widget);
    tree->detach(host_node);
    dispose_owner(owner);
    // Tear-down disposes `owner` once more, so a new one takes the place of the one just disposed.
    owner = create_owner();
    tree->layout_if_needed();
    ASSERT_TRUE(run_until([&] {
        // `g_weak_ref_get` hands out a strong reference when the widget still lives. It is dropped
        // at once, as keeping it would hold the widget and the wait could not succeed.
        GObject* alive = static_cast<GObject*>(g_weak_ref_get(&gone));
        if (alive) g_object_unref(alive);
        return alive == nullptr;
    }));
    g_weak_ref_clear(&gone);
    EXPECT_FALSE(tree->contains(host_node));
    // The widget no longer exists here; its pointer serves only as a key to look up and must not
    // be followed.
    EXPECT_FALSE(detail::toolkit_state().nav_containers.contains(host_widget));
}

// Two nested paned widgets make the three columns. The outer one has the sidebar at its start and
// the inner one at its end; the inner one has the content column at its start and the detail at
// its end. Each test makes its own host, because the props differ.
class NavSplitTest : public NavTest {
protected:
    GtkWidget* make_host(NavProps props) {
        host_node = make("kuv.nav", props);
        tree->append_child(root, host_node);
        return widget_of(host_node);
    }
    // Relies on `find_widget` reaching the outer paned before the one nested in it; `inner` then
    // steps into the outer one's end side.
    GtkPaned* paned(GtkWidget* outer, bool inner) {
        GtkWidget* found = find_widget(outer, [](GtkWidget* widget) { return GTK_IS_PANED(widget); });
        if (inner) found = gtk_paned_get_end_child(GTK_PANED(found));
        return GTK_PANED(found);
    }
    NodeId host_node;
};

TEST_F(NavSplitTest, PagesGoToTheirColumns) {
    GtkWidget* outer = make_host({});
    const NodeId sidebar = make("kuv.nav_page", page("Lists", NavPane::Sidebar));
    const NodeId detail = make("kuv.nav_page", page("Task"));
    tree->append_child(host_node, sidebar);
    tree->append_child(host_node, detail);
    GtkWidget* sidebar_pane = gtk_paned_get_start_child(paned(outer, false));
    EXPECT_TRUE(gtk_widget_has_css_class(sidebar_pane, "sidebar-pane"));
    EXPECT_TRUE(gtk_widget_is_ancestor(widget_of(sidebar), sidebar_pane));
    EXPECT_TRUE(gtk_widget_is_ancestor(widget_of(detail), gtk_paned_get_end_child(paned(outer, true))));
    // Without a content column the column is hidden and the detail starts at 300.
    EXPECT_FALSE(gtk_widget_get_visible(gtk_paned_get_start_child(paned(outer, true))));
    EXPECT_EQ(gtk_paned_get_position(paned(outer, true)), 300);
    EXPECT_EQ(gtk_paned_get_position(paned(outer, false)), 240);

    // Moving a page to another host frees it from its column.
    tree->detach(detail);
    // The column itself stays in the paned; only the page's widget is let go, so it has no parent
    // and can be placed elsewhere.
    EXPECT_EQ(gtk_widget_get_parent(widget_of(detail)), nullptr);
}

TEST_F(NavSplitTest, ContentColumnFollowsItsUpdates) {
    GtkWidget* outer = make_host(with_content_column(250, true));
    GtkWidget* column = gtk_paned_get_start_child(paned(outer, true));
    EXPECT_TRUE(gtk_widget_get_visible(column));
    int width = 0;
    // A size request is a minimum, not the width in use. For a column of 250 it is cut to 220,
    // while the divider still stands at the full 250.
    gtk_widget_get_size_request(column, &width, nullptr);
    EXPECT_EQ(width, 220) << "the column asks for at most 220";
    EXPECT_EQ(gtk_paned_get_position(paned(outer, true)), 250);
    // The update hides the same column widget that the next one shows again, so the pointer taken
    // above stays good for both checks.
    tree->apply_update(host_node, nav_command::ShowContentList{false}, kuv::Relayout::No);
    EXPECT_FALSE(gtk_widget_get_visible(column));
    tree->apply_update(host_node, nav_command::ShowContentList{true}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_widget_get_visible(column));
}

TEST_F(NavSplitTest, PagesHearTheirSizeAfterTheAllocationUnlessTheyWentFirst) {
    GtkWidget* outer = make_host({});
    const NodeId kept = make("kuv.nav_page", page("Task"));
    const NodeId gone = make("kuv.nav_page", page("Lists", NavPane::Sidebar));
    tree->append_child(host_node, kept);
    tree->append_child(host_node, gone);
    const GtkAllocation whole{0, 0, 900, 500};
    // Allocates by hand, with -1 for no baseline, so the test can look at the moment after the
    // allocation and before the pages have been told.
    gtk_widget_size_allocate(outer, &whole, -1);
    EXPECT_TRUE(events_for(kept).empty()) << "not inside GTK's allocation";
    // Detached while the report of the sizes is still to come: the host must not deliver one to a
    // page that has left.
    tree->detach(gone);
    ASSERT_TRUE(run_until([&] { return !events_for(kept).empty(); }));
    // Empties the queue, so that an event for the detached page would have arrived before its
    // absence is checked.
    ASSERT_TRUE(run_queued_steps());
    const auto heard = events_for(kept);
    const auto* resized = heard.back().get<ev::Resized>();
    ASSERT_NE(resized, nullptr);
    // Only the height is compared. It is the full 500 of the allocation, while the width depends
    // on how the columns share the 900.
    EXPECT_EQ(resized->height, 500);
    EXPECT_TRUE(events_for(gone).empty()) << "the page left its column before the size was told";
}

// The sidebar opens at the width the host is given, kept between the
// narrowest and widest a user can drag it to; without one at 240.
TEST_F(NavSplitTest, TheSidebarOpensAtTheWidthTheHostIsGiven) {
    struct Case {
        std::optional<double> given;
        int shown;
    };
    // No width gives 240, and 300 lies within the bounds and is kept. 900 is cut to 400, and 20 is
    // raised to 160.
    for (const Case& asked : {Case{std::nullopt, 240}, Case{300, 300}, Case{900, 400}, Case{20, 160}}) {
        SCOPED_TRACE(asked.given.value_or(0));
        NavProps props = with_content_column(370, true);
        props.sidebar_width = asked.given;
        GtkWidget* outer = make_host(props);
        const NodeId lists = make("kuv.nav_page", page("Lists", NavPane::Sidebar));
        tree->append_child(host_node, lists);
        GtkWidget* sidebar_pane = gtk_paned_get_start_child(paned(outer, false));
        // Wide enough that no column is squeezed: with the widest sidebar, 400, and the content
        // column at 370, about 430 of the 1200 remain for the detail.
        gtk_widget_set_size_request(outer, 1200, 500);
        show();
        // From the second round on the window is already on screen and `show` returns at once, so
        // this wait is what ensures that the new host has been laid out.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(outer) == 1200 && gtk_widget_get_width(sidebar_pane) > 0; }));
        EXPECT_EQ(gtk_widget_get_width(sidebar_pane), asked.shown);
        EXPECT_EQ(gtk_paned_get_position(paned(outer, false)), asked.shown);
        // Takes this host off the root before the next round adds its own.
        tree->detach(host_node);
    }
}

TEST_F(NavSplitTest, NarrowHostHidesTheSidebarAndToggleBringsItBack) {
    GtkWidget* outer = make_host({});
    GtkWidget* sidebar_pane = gtk_paned_get_start_child(paned(outer, false));
    gtk_widget_set_size_request(outer, 700, 300);
    show();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(outer) == 700; }));
    EXPECT_TRUE(gtk_widget_get_visible(sidebar_pane));
    gtk_widget_set_size_request(outer, 300, 300);
    // Hiding follows from the host's new width, which GTK settles in a later layout, so each
    // change of size is waited for.
    EXPECT_TRUE(run_until([&] { return !gtk_widget_get_visible(sidebar_pane); }));
    gtk_widget_set_size_request(outer, 700, 300);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_visible(sidebar_pane); }));
    // The sidebar returns at its old 240, not at a width left over from the narrow layout.
    EXPECT_EQ(gtk_paned_get_position(paned(outer, false)), 240);

    // The answer is true both when hiding and when showing, so unlike that of `toggle_visible` it
    // is not the new visibility. The widget has to be asked for that.
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    EXPECT_FALSE(gtk_widget_get_visible(sidebar_pane));
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    EXPECT_TRUE(gtk_widget_get_visible(sidebar_pane));
}

TEST_F(NavTest, SwitcherNamesItsPagesAndReportsTheUsersChoice) {
    const NodeId host_node = make("kuv.nav", with_style(NavStyle::switcher));
    tree->append_child(root, host_node);
    std::vector<NodeId> pages;
    for (const char* title : {"Hidden", "Today", "Later"}) {
        pages.push_back(make("kuv.nav_page", page(title)));
        tree->append_child(host_node, pages.back());
    }
    show();
    auto* stack = ADW_VIEW_STACK(find_widget(widget_of(host_node), [](GtkWidget* widget) { return ADW_IS_VIEW_STACK(widget); }));
    ASSERT_NE(stack, nullptr);
    // Pages are named `p` and their child index, so the three are p0, p1 and p2. The first child
    // stays in the stack as a hidden page, which leaves p1 as the one shown at the start.
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p1");
    AdwViewStackPage* hidden = adw_view_stack_get_page(stack, adw_view_stack_get_child_by_name(stack, "p0"));
    EXPECT_FALSE(adw_view_stack_page_get_visible(hidden));
    EXPECT_STREQ(adw_view_stack_page_get_title(adw_view_stack_get_page(stack, adw_view_stack_get_child_by_name(stack, "p2"))),
                 "Later");

    // Indices in updates and events leave out the hidden first child: index 1 is p2, and index 7
    // would be p8, which is not there.
    tree->apply_update(host_node, nav_command::SelectPage{1}, kuv::Relayout::No);
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p2");
    // A page that does not exist is not selected.
    tree->apply_update(host_node, nav_command::SelectPage{7}, kuv::Relayout::No);
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p2");
    EXPECT_TRUE(events_for(host_node).empty());

    // The user's switch.
    adw_view_stack_set_visible_child_name(stack, "p1");
    const auto delivered = events_for(host_node);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_NE(delivered[0].get<ev::Selected>(), nullptr);
    EXPECT_EQ(delivered[0].get<ev::Selected>()->index, 0);
}

// Keeps the order and copies the matches out, because callers pass the temporary list from
// `events_for`.
std::vector<ev::Custom> customs(const std::vector<Event>& delivered) {
    std::vector<ev::Custom> found;
    for (const Event& event : delivered)
        if (const auto* custom = event.get<ev::Custom>()) found.push_back(*custom);
    return found;
}

TEST_F(NavTest, TabsAreTheFrameworksToCloseAndMove) {
    NavProps props;
    // The text becomes the tooltip of the button that adds a tab, by which the test finds that
    // button at the end.
    props.tabs = NavTabs{true, "New list"};
    const NodeId host_node = make("kuv.nav", props);
    tree->append_child(root, host_node);
    nav_command::TabTitles titles;
    titles.identifiers = {"a", "b"};
    titles.titles = {"Alpha"};
    // Sent before any page exists, and with one title for two identifiers. The host has to keep
    // the titles until the tabs arrive and cope with the shorter list.
    tree->apply_update(host_node, titles, kuv::Relayout::No);
    std::vector<NodeId> pages;
    for (const char* title : {"Accessory", "First", "Second"}) {
        pages.push_back(make("kuv.nav_page", page(title)));
        tree->append_child(host_node, pages.back());
    }
    show();
    GtkWidget* outer = widget_of(host_node);
    auto* view = ADW_TAB_VIEW(find_widget(outer, [](GtkWidget* widget) { return ADW_IS_TAB_VIEW(widget); }));
    ASSERT_NE(view, nullptr);
    // The first child sits above the bar; the others are tabs.
    EXPECT_EQ(gtk_widget_get_parent(widget_of(pages[0])), gtk_widget_get_first_child(outer));
    ASSERT_EQ(adw_tab_view_get_n_pages(view), 2);
    // The title sent earlier wins over the page's own "First". Tabs count from the second child,
    // so tab 0 is `pages[1]`.
    EXPECT_STREQ(adw_tab_page_get_title(adw_tab_view_get_nth_page(view, 0)), "Alpha");
    titles.titles = {"Alpha", "Beta"};
    tree->apply_update(host_node, titles, kuv::Relayout::No);
    EXPECT_STREQ(adw_tab_page_get_title(adw_tab_view_get_nth_page(view, 1)), "Beta");
    EXPECT_TRUE(events_for(host_node).empty());

    // The user closes the first tab: it stays, and the framework hears of it.
    adw_tab_view_close_page(view, adw_tab_view_get_nth_page(view, 0));
    // The close is refused and passed on as an event with the tab's identifier, `a`. The tab goes
    // only when its node is detached, as happens below.
    EXPECT_EQ(adw_tab_view_get_n_pages(view), 2);
    auto heard = customs(events_for(host_node));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (ev::Custom{"kuv:tab-close", "a", 0}));

    // Moves the second tab to the front. The event names it by its identifier, `b`, which stays
    // the same when positions change, and carries the new position, 0.
    adw_tab_view_reorder_page(view, adw_tab_view_get_nth_page(view, 1), 0);
    heard = customs(events_for(host_node));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (ev::Custom{"kuv:tab-move", "b", 0}));

    // The framework's own changes are silent: selecting, and closing by detaching.
    const std::size_t before = events_for(host_node).size();
    tree->apply_update(host_node, nav_command::SelectPage{1}, kuv::Relayout::No);
    EXPECT_EQ(adw_tab_view_get_page_position(view, adw_tab_view_get_selected_page(view)), 1);
    tree->detach(pages[1]);
    // Unlike the user's close, detaching the page's node does remove its tab: 2 become 1.
    EXPECT_EQ(adw_tab_view_get_n_pages(view), 1);
    EXPECT_EQ(events_for(host_node).size(), before);

    GtkWidget* add = find_widget(outer, [](GtkWidget* widget) {
        // `g_strcmp0` accepts null, so buttons without a tooltip are simply passed over.
        return GTK_IS_BUTTON(widget) && g_strcmp0(gtk_widget_get_tooltip_text(widget), "New list") == 0;
    });
    ASSERT_NE(add, nullptr);
    g_signal_emit_by_name(add, "clicked");
    EXPECT_EQ(customs(events_for(host_node)).back(), (ev::Custom{"kuv:tab-new", "", 0}));
}

} // namespace
} // namespace kuv::gtk::testing
