// Sub-pages pushed over the panel: a titled page with a back button on the
// panel's leaflet, whose content is a slot laid out at the page's width.
// Leaving it for good (back, or a swipe) takes the page away and ends its
// content.
#include "settings_gtk_state.hpp"

#include <kuv/piece-settings-gtk/slot_host.hpp>
#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>

namespace kuv::settings::gtk {

namespace {

// A header bar with a back button and the title, inside the window's own bar.
GtkWidget* subpage_header(AdwLeaflet* leaflet, const std::string& title) {
    GtkWidget* header = adw_header_bar_new();
    adw_header_bar_set_show_start_title_buttons(ADW_HEADER_BAR(header), FALSE);
    adw_header_bar_set_show_end_title_buttons(ADW_HEADER_BAR(header), FALSE);
    adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), adw_window_title_new(title.c_str(), nullptr));
    GtkWidget* back = gtk_button_new_from_icon_name("go-previous-symbolic");
    gtk_widget_set_tooltip_text(back, title.c_str());
    kuv::gtk::connect<void(GtkButton*)>(back, "clicked", [weak = kuv::gtk::WeakRef<AdwLeaflet>(leaflet)](GtkButton*) {
        if (const auto alive = weak.get()) adw_leaflet_navigate(alive.get(), ADW_NAVIGATION_DIRECTION_BACK);
    });
    adw_header_bar_pack_start(ADW_HEADER_BAR(header), back);
    return header;
}

// The page: the slot's host, clamped, scrolling under the header.
GtkWidget* subpage(AdwLeaflet* leaflet, const std::string& title, GtkWidget* host) {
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
    gtk_box_append(GTK_BOX(page), subpage_header(leaflet, title));
    gtk_box_append(GTK_BOX(page), scrolled);
    return page;
}

// Pages after the visible one have been left for good; a page still under
// a later one stays.
void close_left_pages(ShellState& state) {
    auto* leaflet = ADW_LEAFLET(state.leaflet.get());
    if (adw_leaflet_get_child_transition_running(leaflet)) return;
    GtkWidget* visible = adw_leaflet_get_visible_child(leaflet);
    const auto shown = std::find_if(state.subpages.begin(), state.subpages.end(),
                                    [&](const PushedPage& pushed) { return pushed.page.get() == visible; });
    const auto first_left = shown == state.subpages.end() ? state.subpages.begin() : std::next(shown);
    std::vector<PushedPage> left(std::make_move_iterator(first_left), std::make_move_iterator(state.subpages.end()));
    state.subpages.erase(first_left, state.subpages.end());
    for (auto pushed = left.rbegin(); pushed != left.rend(); ++pushed) {
        adw_leaflet_remove(leaflet, pushed->page.get());
        // The content goes with the framework's next turn, not inside GTK's notification.
        kuv::gtk::defer_idle([closed = std::move(pushed->closed)] { closed(); });
    }
}

} // namespace

GtkWidget* subpage_leaflet(GtkWidget* pages) {
    GtkWidget* leaflet = adw_leaflet_new();
    adw_leaflet_set_can_unfold(ADW_LEAFLET(leaflet), FALSE);
    adw_leaflet_set_can_navigate_back(ADW_LEAFLET(leaflet), TRUE);
    adw_leaflet_append(ADW_LEAFLET(leaflet), pages);
    return leaflet;
}

bool push_subpage(std::uint64_t panel_node, const std::string& title, std::uint64_t slot_id,
               std::function<void()> closed) {
    const std::shared_ptr<ShellState> state = panel_of_node(panel_node);
    if (!state) return false;
    auto* leaflet = ADW_LEAFLET(state->leaflet.get());
    GtkWidget* host = new_slot_host(true);
    gtk_widget_set_hexpand(host, TRUE);
    GtkWidget* page = subpage(leaflet, title, host);
    adw_leaflet_append(leaflet, page);
    state->subpages.push_back({WidgetRef::share(page), std::move(closed)});
    state->pending.push_back({slot_id, SlotPlacement::SlotHost, WidgetRef::share(host)});
    adw_leaflet_set_visible_child(leaflet, page);
    return true;
}

void watch_subpages(const std::weak_ptr<ShellState>& state) {
    const auto check = [state](AdwLeaflet*, GParamSpec*) {
        if (const auto alive = state.lock()) close_left_pages(*alive);
    };
    GtkWidget* leaflet = state.lock()->leaflet.get();
    kuv::gtk::connect<void(AdwLeaflet*, GParamSpec*)>(leaflet, "notify::visible-child", check);
    kuv::gtk::connect<void(AdwLeaflet*, GParamSpec*)>(leaflet, "notify::child-transition-running", check);
}

} // namespace kuv::settings::gtk
