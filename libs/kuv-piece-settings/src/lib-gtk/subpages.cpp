// Sub-pages pushed over the panel: a titled page with a back button on a
// leaflet, whose content is a slot laid out at the page's width. In a view
// stack the leaflet is the panel's own, the pages its first child; in a
// preferences window it is the window's sub-page while any page is open.
// Leaving a page for good (back, a swipe, closing the window's sub-page)
// takes it away and ends its content.
#include "settings_gtk_state.hpp"

#include <kuv/piece-settings-gtk/slot_host.hpp>
#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>

namespace kuv::settings::gtk {

namespace {

// Back to the page under this one, or out of the window's sub-page from the
// first page pushed in a preferences window.
void go_back(const ShellState& state) {
    auto* leaflet = ADW_LEAFLET(state.leaflet.get());
    if (state.mode == ShellMode::Dialog && !adw_leaflet_get_adjacent_child(leaflet, ADW_NAVIGATION_DIRECTION_BACK))
        adw_preferences_window_close_subpage(ADW_PREFERENCES_WINDOW(state.container.get()));
    else
        adw_leaflet_navigate(leaflet, ADW_NAVIGATION_DIRECTION_BACK);
}

// A header bar with a back button and the title, inside the window's own bar.
GtkWidget* subpage_header(const std::weak_ptr<ShellState>& state, const std::string& title) {
    GtkWidget* header = adw_header_bar_new();
    adw_header_bar_set_show_start_title_buttons(ADW_HEADER_BAR(header), FALSE);
    adw_header_bar_set_show_end_title_buttons(ADW_HEADER_BAR(header), FALSE);
    adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), adw_window_title_new(title.c_str(), nullptr));
    GtkWidget* back = gtk_button_new_from_icon_name("go-previous-symbolic");
    gtk_widget_set_tooltip_text(back, title.c_str());
    kuv::gtk::connect<void(GtkButton*)>(back, "clicked", [state](GtkButton*) {
        if (const auto alive = state.lock(); alive && alive->leaflet) go_back(*alive);
    });
    adw_header_bar_pack_start(ADW_HEADER_BAR(header), back);
    return header;
}

// The page: the slot's host, clamped, scrolling under the header.
GtkWidget* subpage(const std::weak_ptr<ShellState>& state, const std::string& title, GtkWidget* host) {
    GtkWidget* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 600);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), 400);
    gtk_widget_set_margin_start(clamp, 12);
    gtk_widget_set_margin_end(clamp, 12);
    gtk_widget_set_margin_top(clamp, 24);
    gtk_widget_set_margin_bottom(clamp, 24);
    adw_clamp_set_child(ADW_CLAMP(clamp), host);
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), clamp);
    // AdwToolbarView is newer than this libadwaita: a column holds the bar above the content.
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(page), subpage_header(state, title));
    gtk_box_append(GTK_BOX(page), scrolled);
    return page;
}

// Takes the pages from `first_left` on away, last first.
void close_pages(ShellState& state, std::vector<PushedPage>::iterator first_left) {
    auto* leaflet = ADW_LEAFLET(state.leaflet.get());
    std::vector<PushedPage> left(std::make_move_iterator(first_left), std::make_move_iterator(state.subpages.end()));
    state.subpages.erase(first_left, state.subpages.end());
    for (auto pushed = left.rbegin(); pushed != left.rend(); ++pushed) {
        adw_leaflet_remove(leaflet, pushed->page.get());
        // The content goes with the framework's next turn, not inside GTK's notification.
        kuv::gtk::defer_idle([closed = std::move(pushed->closed)] { closed(); });
    }
}

// Pages after the visible one have been left for good; a page still under
// a later one stays.
void close_left_pages(ShellState& state) {
    auto* leaflet = ADW_LEAFLET(state.leaflet.get());
    if (adw_leaflet_get_child_transition_running(leaflet)) return;
    GtkWidget* visible = adw_leaflet_get_visible_child(leaflet);
    const auto shown = std::find_if(state.subpages.begin(), state.subpages.end(),
                                    [&](const PushedPage& pushed) { return pushed.page.get() == visible; });
    close_pages(state, shown == state.subpages.end() ? state.subpages.begin() : std::next(shown));
}

// Once the window has closed its sub-page, every page on it has been left;
// the next push starts a new leaflet.
void watch_dialog_leaflet(const std::weak_ptr<ShellState>& state, GtkWidget* leaflet) {
    kuv::gtk::connect<void(GtkWidget*, GParamSpec*)>(leaflet, "notify::parent", [state](GtkWidget* leaflet, GParamSpec*) {
        const auto alive = state.lock();
        if (!alive || alive->leaflet.get() != leaflet || gtk_widget_get_parent(leaflet)) return;
        close_pages(*alive, alive->subpages.begin());
        alive->leaflet = WidgetRef{};
    });
}

// The leaflet to push on; in a preferences window a new one once none is open.
AdwLeaflet* push_leaflet(const std::shared_ptr<ShellState>& state) {
    if (!state->leaflet) {
        GtkWidget* leaflet = subpage_leaflet(nullptr);
        state->leaflet = WidgetRef::share(leaflet);
        watch_subpages(state);
        watch_dialog_leaflet(state, leaflet);
    }
    return ADW_LEAFLET(state->leaflet.get());
}

} // namespace

GtkWidget* subpage_leaflet(GtkWidget* pages) {
    GtkWidget* leaflet = adw_leaflet_new();
    adw_leaflet_set_can_unfold(ADW_LEAFLET(leaflet), FALSE);
    adw_leaflet_set_can_navigate_back(ADW_LEAFLET(leaflet), TRUE);
    if (pages) adw_leaflet_append(ADW_LEAFLET(leaflet), pages);
    return leaflet;
}

bool push_subpage(std::uint64_t panel_node, const std::string& title, std::uint64_t slot_id,
               std::function<void()> closed) {
    const std::shared_ptr<ShellState> state = panel_of_node(panel_node);
    if (!state) return false;
    AdwLeaflet* leaflet = push_leaflet(state);
    GtkWidget* host = new_slot_host(true);
    gtk_widget_set_hexpand(host, TRUE);
    GtkWidget* page = subpage(state, title, host);
    adw_leaflet_append(leaflet, page);
    state->subpages.push_back({WidgetRef::share(page), std::move(closed)});
    state->pending.push_back({slot_id, SlotPlacement::SlotHost, WidgetRef::share(host)});
    adw_leaflet_set_visible_child(leaflet, page);
    if (state->mode == ShellMode::Dialog && !gtk_widget_get_parent(GTK_WIDGET(leaflet)))
        adw_preferences_window_present_subpage(ADW_PREFERENCES_WINDOW(state->container.get()), GTK_WIDGET(leaflet));
    return true;
}

void watch_subpages(const std::weak_ptr<ShellState>& state) {
    const auto check = [state](AdwLeaflet* leaflet, GParamSpec*) {
        if (const auto alive = state.lock(); alive && alive->leaflet.get() == GTK_WIDGET(leaflet)) close_left_pages(*alive);
    };
    GtkWidget* leaflet = state.lock()->leaflet.get();
    kuv::gtk::connect<void(AdwLeaflet*, GParamSpec*)>(leaflet, "notify::visible-child", check);
    kuv::gtk::connect<void(AdwLeaflet*, GParamSpec*)>(leaflet, "notify::child-transition-running", check);
}

} // namespace kuv::settings::gtk
