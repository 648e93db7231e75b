// Navigation pages on real widgets: a sidebar's destination page keeps the
// title of its item as the item is renamed (the header of a pushed page,
// the switcher's page, the tab), and a navigation page mounted as another
// program would, without node creators of its own, pushes its page in a
// view of its own.
#include "controls_fixture.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_page.hpp>
#include <kuv/pieces/nav_sidebar.hpp>

#include <adwaita.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv::gtk::testing {
namespace {

using Key = std::string;

// Tests mount a piece, change a signal, drain the effects and then read the titles back from the
// widgets, so what is compared is what GTK and libadwaita hold and not the framework's own state.
class NavPageTitles : public Controls {
protected:
    // The base runs first because the signals are created under its owner. The navigation reset
    // here and in TearDown keeps one test's navigation state from reaching the next.
    void SetUp() override {
        Controls::SetUp();
        kuv::nav::reset();
        selection.emplace(create_signal(owner, Key()));
        name.emplace(create_signal(owner, std::string("Errands")));
    }
    void TearDown() override {
        Controls::TearDown();
        kuv::nav::reset();
    }

    // "a", titled by `name`, and "b".
    NavSidebar<Key> sidebar(NavMode mode) {
        // The closure below captures its own copy of the signal. Since it reads the signal, the
        // title of "a" follows a rename, while "b" has a fixed title and serves to show that other
        // pages are left alone.
        const Signal<std::string> title = *name;
        return NavSidebar<Key>()
            .item(NavItem<Key>("a", Text([title] { return title.get(); })).destination([] { return erase(label("Page a")); }))
            .item(NavItem<Key>("b", "Home").destination([] { return erase(label("Page b")); }))
            .selected_by(Binding<Key>::of(*selection))
            .title("Planner")
            .layout(NavLayout::Tabs)
            .style(mode)
            .unroutable();
    }
    // The order matters: the event sink is in place before anything is mounted, and the effects
    // are drained and the layout done before the window is shown and the widget handed back.
    GtkWidget* mount_widget(NavSidebar<Key> piece) {
        set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
        // Mounting consumes the piece, hence the moves, and runs under the test's owner so that
        // what it creates reactively belongs to that owner.
        const NodeId node = with_owner(owner, [&] { return std::move(piece).mount(root); });
        drain_effects();
        tree::relayout();
        show();
        return widget_of(node);
    }
    void rename(std::string text) {
        name->set(std::move(text));
        // Setting the signal is not enough for the checks that follow; the effects that carry the
        // new title to the widgets run here.
        drain_effects();
    }
    // The titles the headers of the pushed pages show.
    static std::vector<std::string> header_titles(GtkWidget* host) {
        std::vector<std::string> titles;
        // Searches the whole tree under the host, so the result also counts headers: an empty list
        // means no pushed page, and a second entry would mean a second header.
        collect(host, [&](GtkWidget* widget) {
            if (ADW_IS_WINDOW_TITLE(widget)) titles.emplace_back(adw_window_title_get_title(ADW_WINDOW_TITLE(widget)));
        });
        return titles;
    }
    // The title of each page the switcher offers.
    static std::vector<std::string> switcher_titles(GtkWidget* host) {
        GtkWidget* stack = find_widget(host, [](GtkWidget* widget) { return ADW_IS_VIEW_STACK(widget); });
        std::vector<std::string> titles;
        if (stack == nullptr) return titles;
        for (GtkWidget* child = gtk_widget_get_first_child(stack); child; child = gtk_widget_get_next_sibling(child)) {
            AdwViewStackPage* page = adw_view_stack_get_page(ADW_VIEW_STACK(stack), child);
            // Pages the stack marks as not visible are skipped because the switcher does not offer
            // them. A page without a title gives an empty string, so it still counts.
            if (page != nullptr && adw_view_stack_page_get_visible(page))
                titles.emplace_back(adw_view_stack_page_get_title(page) ? adw_view_stack_page_get_title(page) : "");
        }
        return titles;
    }
    // The title of each tab, in order.
    static std::vector<std::string> tab_titles(GtkWidget* host) {
        GtkWidget* view = find_widget(host, [](GtkWidget* widget) { return ADW_IS_TAB_VIEW(widget); });
        std::vector<std::string> titles;
        if (view == nullptr) return titles;
        // Goes by tab position, so a change of order fails the comparison as well as a wrong
        // title.
        for (int position = 0; position < adw_tab_view_get_n_pages(ADW_TAB_VIEW(view)); ++position) {
            const char* title = adw_tab_page_get_title(adw_tab_view_get_nth_page(ADW_TAB_VIEW(view), position));
            titles.emplace_back(title ? title : "");
        }
        return titles;
    }
    // Visits the widget itself first and then its children depth first, so titles come out in tree
    // order.
    static void collect(GtkWidget* widget, const std::function<void(GtkWidget*)>& each) {
        each(widget);
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            collect(child, each);
    }

    // Optional because a signal needs an owner, which is there only once SetUp has run.
    std::optional<Signal<Key>> selection;
    std::optional<Signal<std::string>> name;
};

TEST_F(NavPageTitles, APushedDestinationPageIsRetitledWithItsItem) {
    GtkWidget* host = mount_widget(sidebar(NavMode::Stack));
    ASSERT_TRUE(ADW_IS_LEAFLET(host)) << "the rows are the first page, destinations pushed over them";
    // Selecting the item's key is what pushes its destination page.
    selection->set("a");
    drain_effects();
    // The sidebar's own title, Planner, is absent: the first page has no such header, so the
    // pushed page's is the only one found.
    EXPECT_EQ(header_titles(host), std::vector<std::string>{"Errands"});
    rename("Shopping");
    // One entry again, so the open page was retitled and no second one was pushed.
    EXPECT_EQ(header_titles(host), std::vector<std::string>{"Shopping"});
}

TEST_F(NavPageTitles, TheSwitchersPageIsRetitledWithItsItem) {
    GtkWidget* host = mount_widget(sidebar(NavMode::Switching));
    // Both pages are offered without anything having been selected.
    EXPECT_EQ(switcher_titles(host), (std::vector<std::string>{"Errands", "Home"}));
    rename("Shopping");
    EXPECT_EQ(switcher_titles(host), (std::vector<std::string>{"Shopping", "Home"}));
}

TEST_F(NavPageTitles, TheTabIsTitledAndRetitledWithItsItem) {
    // The same mode as in the switcher test; it is the tabs option that puts the destinations in a
    // tab view.
    GtkWidget* host = mount_widget(sidebar(NavMode::Switching).tabs(NavSidebarTabs{"New list", NewTabButton::Shown}));
    EXPECT_EQ(tab_titles(host), (std::vector<std::string>{"Errands", "Home"}));
    rename("Shopping");
    EXPECT_EQ(tab_titles(host), (std::vector<std::string>{"Shopping", "Home"}));
}

TEST_F(NavPageTitles, ANavigationPageWithoutCreatorsPushesItsPageInAViewOfItsOwn) {
    const auto presented = create_signal(owner, false);
    std::vector<NavEntry<Key>> entries;
    entries.emplace_back(NavItem<Key>("organize", "Organize").destination([] { return erase(label("Organize page")); }));
    NavPage<Key> page;
    page.title = "Lists";
    // Picks the destination to push: it matches the key of the entry above.
    page.key = "organize";
    // Three titles are in play, and the pushed header must show this one, not the item's Organize
    // or the page's Lists.
    page.page_title = Text(std::string("Manage lists"));
    page.presented = Binding<bool>::of(presented);
    // Fills the first page by mounting a label under the parent it is given.
    page.root = [](NodeId parent) { return mount_piece(label("All lists"), parent); };
    page.entries = nav_sidebar::make_destinations<Key>(std::move(entries), nullptr);
    set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
    const NodeId node = with_owner(owner, [&] { return std::move(page).mount(root); });
    drain_effects();
    show();
    GtkWidget* leaflet = widget_of(node);
    ASSERT_TRUE(ADW_IS_LEAFLET(leaflet));
    EXPECT_TRUE(header_titles(leaflet).empty()) << "the root page has no header of its own";

    presented.set(true);
    drain_effects();
    EXPECT_EQ(header_titles(leaflet), std::vector<std::string>{"Manage lists"});
    // The search is limited to the visible child, so it proves that the destination is on screen
    // and not merely somewhere in the leaflet.
    GtkWidget* shown = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet));
    EXPECT_NE(find_widget(shown, [](GtkWidget* widget) {
                  return GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))) == "Organize page";
              }),
              nullptr)
        << "the page shows the destination";
    // Clearing the binding takes the page away again, and its header goes with it.
    presented.set(false);
    drain_effects();
    EXPECT_TRUE(header_titles(leaflet).empty());
}

} // namespace
} // namespace kuv::gtk::testing
