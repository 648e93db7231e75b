// The tab navigation host: a tab view under a tab bar, with the first child
// above the bar. The framework owns the tab list: a user's close or move is
// reported ("kuv:tab-close", "kuv:tab-move") and the tab stays until the
// framework detaches its page. A tab shows its page's title, as the page's
// text changes, unless the host's own titles name its identifier.
#include "../tree/accessible_name.hpp"
#include "arrangement.hpp"
#include "nav_hosts.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv::gtk::nav {
namespace {

// Turns attached pages into tabs and sends the user's selecting, closing and moving of them to the
// host's node as events. Each tab's page sits in a cell, and that cell is the key from a tab to
// its identifier, so the identifier stays right when tabs change places. Host titles are looked up
// through that identifier and come before the page's own title. Changes the renderer makes itself
// run under the mute flag, which the three event handlers check first. The handlers are connected
// after construction, once a shared pointer owns the object.
class TabNavigation final : public Arrangement, public std::enable_shared_from_this<TabNavigation> {
public:
    TabNavigation(const NavTabs& tabs, std::uint64_t node_key)
        : m_node_key(node_key), m_box(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
          m_accessory(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), m_view(ADW_TAB_VIEW(adw_tab_view_new())) {
        gtk_widget_set_vexpand(GTK_WIDGET(m_view), TRUE);
        gtk_widget_set_visible(m_accessory, FALSE);
        AdwTabBar* bar = adw_tab_bar_new();
        adw_tab_bar_set_view(bar, m_view);
        // The bar stays even with a single tab, so the button at its end remains reachable.
        adw_tab_bar_set_autohide(bar, FALSE);
        if (tabs.new_tab_button) adw_tab_bar_set_end_action_widget(bar, new_tab_button(tabs.new_tab_label));
        gtk_box_append(GTK_BOX(m_box), m_accessory);
        gtk_box_append(GTK_BOX(m_box), GTK_WIDGET(bar));
        gtk_box_append(GTK_BOX(m_box), GTK_WIDGET(m_view));
    }

    GtkWidget* outer() const { return m_box; }

    void connect_handlers() {
        std::weak_ptr<TabNavigation> weak = weak_from_this();
        connect<void(GObject*, GParamSpec*)>(m_view, "notify::selected-page", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_selected();
        });
        connect<gboolean(AdwTabView*, AdwTabPage*)>(
            m_view, "close-page", FALSE, [weak](AdwTabView*, AdwTabPage* page) -> gboolean {
                auto self = weak.lock();
                // TRUE stops the tab view's default handler, which would confirm the close. FALSE
                // lets it run, and that is how a muted close removes the tab.
                return self && self->on_close(page) ? TRUE : FALSE;
            });
        connect<void(AdwTabView*, AdwTabPage*, int)>(m_view, "page-reordered",
                                                      [weak](AdwTabView*, AdwTabPage* page, int position) {
                                                          if (auto self = weak.lock()) self->on_moved(page, position);
                                                      });
    }

    void show_command(const NavCommand& command) override {
        if (const auto* select = std::get_if<nav_command::SelectPage>(&command)) {
            // Counts tabs only: index 0 is the first tab, because the child above the bar is not
            // in the tab view. An index past the last tab is ignored.
            if (select->index < static_cast<std::uint32_t>(adw_tab_view_get_n_pages(m_view)))
                m_muted.while_set([&] {
                    adw_tab_view_set_selected_page(m_view,
                                                   adw_tab_view_get_nth_page(m_view, static_cast<int>(select->index)));
                });
        } else if (const auto* titles = std::get_if<nav_command::TabTitles>(&command)) {
            // Both lists are kept as well as shown, because tabs placed later take their
            // identifier and title from them.
            m_identifiers = titles->identifiers;
            m_titles = titles->titles;
            show_titles();
        }
    }

private:
    GtkWidget* new_tab_button(const std::string& label) {
        GtkWidget* button = gtk_button_new_from_icon_name("list-add-symbolic");
        gtk_widget_set_tooltip_text(button, label.c_str());
        set_accessible_name(button, label);
        // The handler gets a copy of the key and not a weak pointer, as this runs inside the
        // constructor, where no shared pointer owns the object yet.
        const std::uint64_t node_key = m_node_key;
        connect<void(GtkButton*)>(button, "clicked", [node_key](GtkButton*) {
            deliver_event(node_key, ev::Custom{"kuv:tab-new", "", 0});
        });
        return button;
    }

    void place(GtkWidget* child, std::size_t index) override {
        // The first child goes above the bar without a cell and without an identifier. The
        // accessory box is visible only while it holds something.
        if (index == 0) {
            gtk_box_append(GTK_BOX(m_accessory), child);
            gtk_widget_set_visible(m_accessory, TRUE);
            return;
        }
        GtkWidget* holder = new_reporting_cell(child, page_node_key(child));
        // The tab view selects the first page it receives by itself, which would otherwise be
        // reported as the user's selection.
        m_muted.while_set([&] {
            AdwTabPage* page = adw_tab_view_append(m_view, holder);
            // Attach index 1 is the first tab and takes entry 0 of the lists. A tab placed beyond
            // the end of the identifiers gets none, and its close or move is then not reported.
            if (index - 1 < m_identifiers.size()) m_tab_ids[holder] = m_identifiers[index - 1];
            if (index - 1 < m_titles.size()) adw_tab_page_set_title(page, m_titles[index - 1].c_str());
            else if (const auto title = page_title(child)) adw_tab_page_set_title(page, title->c_str());
        });
    }

    void show_child_title(GtkWidget* child, const std::string& title) override {
        GtkWidget* holder = gtk_widget_get_parent(child);
        // The accessory's child has a parent too, but that box is no page of the tab view, so it
        // is ruled out before the page is looked up.
        AdwTabPage* page = holder != nullptr && holder != m_accessory ? adw_tab_view_get_page(m_view, holder) : nullptr;
        if (page != nullptr && !host_title(page)) adw_tab_page_set_title(page, title.c_str());
    }

    void remove(GtkWidget* child) override {
        GtkWidget* holder = gtk_widget_get_parent(child);
        if (holder == m_accessory) {
            gtk_box_remove(GTK_BOX(m_accessory), child);
            gtk_widget_set_visible(m_accessory, gtk_widget_get_first_child(m_accessory) != nullptr);
            return;
        }
        release_from_cell(child);
        if (holder == nullptr) return;
        // The entry goes before the cell does, so no record is left under the pointer of a widget
        // that is gone.
        m_tab_ids.erase(holder);
        // Closing goes through the same "close-page" signal as the user's close; the mute flag is
        // what makes on_close let it pass. It also keeps the change of selection that may follow
        // from being reported.
        if (AdwTabPage* page = adw_tab_view_get_page(m_view, holder))
            m_muted.while_set([&] { adw_tab_view_close_page(m_view, page); });
    }

    std::optional<std::string> identifier_of(AdwTabPage* page) const {
        const auto found = m_tab_ids.find(adw_tab_page_get_child(page));
        return found == m_tab_ids.end() ? std::nullopt : std::optional(found->second);
    }

    // The title the host's own titles give the page's identifier.
    std::optional<std::string> host_title(AdwTabPage* page) const {
        const auto identifier = identifier_of(page);
        if (!identifier) return std::nullopt;
        // With a repeated identifier the first entry decides the title. With identifiers a, b and
        // titles for a only, b is found at index 1, past the end of the titles, and has no host
        // title.
        const auto first = std::ranges::find(m_identifiers, *identifier);
        const auto index = static_cast<std::size_t>(first - m_identifiers.begin());
        if (first == m_identifiers.end() || index >= m_titles.size()) return std::nullopt;
        return m_titles[index];
    }

    void show_titles() {
        for (int position = 0; position < adw_tab_view_get_n_pages(m_view); ++position) {
            AdwTabPage* page = adw_tab_view_get_nth_page(m_view, position);
            if (const auto title = host_title(page)) adw_tab_page_set_title(page, title->c_str());
        }
    }

    void on_selected() {
        if (m_muted.is_set()) return;
        // No page is selected once the last tab is gone, and nothing is sent then. Otherwise the
        // position counts from 0, the same numbering that SelectPage uses.
        if (AdwTabPage* page = adw_tab_view_get_selected_page(m_view))
            deliver_event(m_node_key, ev::Selected{adw_tab_view_get_page_position(m_view, page)});
    }

    // The user's close keeps the tab: the framework decides and detaches it.
    // The renderer's own close goes through.
    bool on_close(AdwTabPage* page) {
        if (m_muted.is_set()) return false;
        // Answers the close request with a refusal before the event goes out, so that a later
        // remove() finds no close still pending on this page and can start its own.
        adw_tab_view_close_page_finish(m_view, page, FALSE);
        if (const auto identifier = identifier_of(page))
            deliver_event(m_node_key, ev::Custom{"kuv:tab-close", *identifier, 0});
        return true;
    }

    void on_moved(AdwTabPage* page, int position) {
        if (m_muted.is_set()) return;
        // The position is where the tab now stands, counted from 0: the third tab dragged to the
        // front reports 0. The tab view has already moved it, while the identifier and title lists
        // keep their order.
        if (const auto identifier = identifier_of(page))
            deliver_event(m_node_key, ev::Custom{"kuv:tab-move", *identifier, static_cast<double>(position)});
    }

    std::uint64_t m_node_key;
    GtkWidget* m_box;
    GtkWidget* m_accessory;
    AdwTabView* m_view;
    // Tab cell → the identifier its page was attached with.
    std::unordered_map<GtkWidget*, std::string> m_tab_ids;
    // Read side by side: entry i of the titles belongs to entry i of the identifiers. The titles
    // may be the shorter list, so their size is checked before each use.
    std::vector<std::string> m_identifiers;
    std::vector<std::string> m_titles;
    MuteFlag m_muted;
};

} // namespace

GtkWidget* create_tab_navigation(const NavTabs& tabs, std::uint64_t node_key) {
    auto tabbed = std::make_shared<TabNavigation>(tabs, node_key);
    // Has to follow make_shared, because the handlers take their weak pointer from the owner it
    // creates.
    tabbed->connect_handlers();
    GtkWidget* outer = tabbed->outer();
    detail::toolkit_state().nav_containers.insert(outer, std::move(tabbed));
    return outer;
}

} // namespace kuv::gtk::nav
