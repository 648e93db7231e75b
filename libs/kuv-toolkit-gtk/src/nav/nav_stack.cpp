// The stack navigation host: every attached page is pushed on top and shown;
// pages go when the framework pops them or the user goes back. libadwaita
// 1.2 has no navigation view, so a folded leaflet shows the pages and this
// file keeps the page records and the back handling, and tells which page
// is shown. A pushed page's header shows its title, which the framework can
// change for the page on top. While the framework
// locks the back step, the back button and Escape ask the framework (a back
// request) instead of leaving the page, and swipes stay off.
#include "arrangement.hpp"
#include "nav_hosts.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <algorithm>
#include <vector>

namespace kuv::gtk::nav {
namespace {

// A page is titled so even when its node gave no title.
constexpr const char* untitled_page = "Kuv";

class StackNavigation final : public Arrangement, public std::enable_shared_from_this<StackNavigation> {
public:
    explicit StackNavigation(std::uint64_t node_key) : m_node_key(node_key), m_leaflet(adw_leaflet_new()) {
        adw_leaflet_set_can_unfold(ADW_LEAFLET(m_leaflet), FALSE);
        adw_leaflet_set_can_navigate_back(ADW_LEAFLET(m_leaflet), TRUE);
        gtk_widget_add_css_class(m_leaflet, "kuv-nav-stack");
    }

    GtkWidget* outer() const { return m_leaflet; }

    void connect_handlers() {
        std::weak_ptr<StackNavigation> weak = weak_from_this();
        connect<void(GObject*, GParamSpec*)>(m_leaflet, "notify::visible-child", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_visible_child();
        });
        watch_escape(weak);
    }

    ShownStack shown() const {
        GtkWidget* shown = adw_leaflet_get_visible_child(ADW_LEAFLET(m_leaflet));
        const auto at = std::ranges::find(m_pages, shown, &Page::page);
        ShownStack stack{{m_pages.size(), std::nullopt}, std::nullopt};
        if (at == m_pages.end()) return stack;
        stack.pages.selected = static_cast<std::uint64_t>(at - m_pages.begin());
        if (at->title != nullptr) stack.title = adw_window_title_get_title(ADW_WINDOW_TITLE(at->title));
        return stack;
    }

    void show_command(const NavCommand& command) override {
        if (std::holds_alternative<nav_command::Pop>(command)) {
            if (m_pages.size() >= 2) {
                m_muted.while_set([&] { adw_leaflet_set_visible_child(ADW_LEAFLET(m_leaflet), m_pages[m_pages.size() - 2].page); });
                drop_pages_above(m_pages.size() - 2);
            }
        } else if (const auto* block = std::get_if<nav_command::LockBack>(&command)) {
            m_back_locked = block->locked;
            show_back_ability();
        } else if (const auto* title = std::get_if<nav_command::SetTitle>(&command); title && !m_pages.empty()) {
            // None gives the page its own title back.
            const auto own = m_pages.back().child ? page_title(m_pages.back().child) : std::nullopt;
            show_title(m_pages.back(), title->title.value_or(own.value_or(std::string())));
        }
    }

private:
    struct Page {
        GtkWidget* page = nullptr;
        // Null once the page's node was detached; the page stays until popped.
        GtkWidget* child = nullptr;
        GtkWidget* back_button = nullptr;
        GtkWidget* title = nullptr;  // the header's window title; none on the first page
    };

    void show_child_title(GtkWidget* child, const std::string& title) override {
        const auto found = std::ranges::find(m_pages, child, &Page::child);
        if (found != m_pages.end()) show_title(*found, title);
    }

    static void show_title(const Page& page, const std::string& title) {
        if (page.title != nullptr)
            adw_window_title_set_title(ADW_WINDOW_TITLE(page.title), title.empty() ? untitled_page : title.c_str());
    }

    // Escape goes back from a pushed page; a widget inside that uses the key
    // itself gets it first.
    void watch_escape(std::weak_ptr<StackNavigation> weak) {
        GtkEventController* keys = gtk_event_controller_key_new();
        using KeySignal = gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType);
        connect<KeySignal>(keys, "key-pressed", FALSE,
                           [weak](GtkEventControllerKey*, guint key, guint, GdkModifierType state) -> gboolean {
                               const auto self = weak.lock();
                               const auto held = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK;
                               if (!self || key != GDK_KEY_Escape || (state & held) != 0 || self->m_pages.size() < 2)
                                   return FALSE;
                               self->go_back();
                               return TRUE;
                           });
        gtk_widget_add_controller(m_leaflet, keys);
    }

    void place(GtkWidget* child, std::size_t) override {
        Page entry{.page = child, .child = child};
        if (!m_pages.empty()) {
            const auto own = page_title(child);
            entry.page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            GtkWidget* header = adw_header_bar_new();
            adw_header_bar_set_show_start_title_buttons(ADW_HEADER_BAR(header), FALSE);
            adw_header_bar_set_show_end_title_buttons(ADW_HEADER_BAR(header), FALSE);
            const std::string title = own && !own->empty() ? *own : untitled_page;
            entry.title = adw_window_title_new(title.c_str(), nullptr);
            adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), entry.title);
            entry.back_button = new_back_button();
            std::weak_ptr<StackNavigation> weak = weak_from_this();
            connect<void(GtkButton*)>(entry.back_button, "clicked", [weak](GtkButton*) {
                if (auto self = weak.lock()) self->go_back();
            });
            adw_header_bar_pack_start(ADW_HEADER_BAR(header), entry.back_button);
            gtk_box_append(GTK_BOX(entry.page), header);
            GtkWidget* content = new_reporting_cell(child, page_node_key(child));
            gtk_widget_set_vexpand(content, TRUE);
            gtk_box_append(GTK_BOX(entry.page), content);
        }
        m_pages.push_back(entry);
        m_muted.while_set([&] {
            adw_leaflet_append(ADW_LEAFLET(m_leaflet), entry.page);
            adw_leaflet_set_visible_child(ADW_LEAFLET(m_leaflet), entry.page);
        });
        show_back_ability();
    }

    void remove(GtkWidget* child) override {
        auto found = std::ranges::find(m_pages, child, &Page::child);
        if (found == m_pages.end()) return;
        if (found->page == child) {
            m_muted.while_set([&] { adw_leaflet_remove(ADW_LEAFLET(m_leaflet), child); });
            m_pages.erase(found);
            show_back_ability();
            return;
        }
        release_from_cell(child);
        found->child = nullptr;
    }

    // A locked page is left only when the framework pops it.
    void go_back() {
        if (m_pages.size() < 2) return;
        if (m_back_locked) {
            deliver_event(m_node_key, ev::DismissRequested{ev::DismissReason::BackRequest});
            return;
        }
        adw_leaflet_navigate(ADW_LEAFLET(m_leaflet), ADW_NAVIGATION_DIRECTION_BACK);
    }

    // The user went back (button, swipe, key or mouse): the pages above the
    // shown one are popped and the host's node hears of each.
    void on_visible_child() {
        if (m_muted.is_set()) return;
        GtkWidget* shown = adw_leaflet_get_visible_child(ADW_LEAFLET(m_leaflet));
        auto at = std::ranges::find(m_pages, shown, &Page::page);
        if (at == m_pages.end()) return;
        const auto index = static_cast<std::size_t>(at - m_pages.begin());
        if (index + 1 >= m_pages.size()) return;
        if (m_back_locked) {
            m_muted.while_set([&] { adw_leaflet_set_visible_child(ADW_LEAFLET(m_leaflet), m_pages.back().page); });
            return;
        }
        const std::size_t popped = m_pages.size() - 1 - index;
        drop_pages_above(index);
        for (std::size_t count = 0; count < popped; ++count)
            deliver_event(m_node_key, ev::DismissRequested{ev::DismissReason::AlreadyPopped});
    }

    void drop_pages_above(std::size_t index) {
        while (m_pages.size() > index + 1) {
            const Page top = m_pages.back();
            m_pages.pop_back();
            if (top.child != nullptr) release_from_cell(top.child);
            m_muted.while_set([&] { adw_leaflet_remove(ADW_LEAFLET(m_leaflet), top.page); });
        }
        show_back_ability();
    }

    void show_back_ability() { adw_leaflet_set_can_navigate_back(ADW_LEAFLET(m_leaflet), !m_back_locked); }

    std::uint64_t m_node_key;
    GtkWidget* m_leaflet;
    std::vector<Page> m_pages;
    bool m_back_locked = false;
    MuteFlag m_muted;
};

} // namespace

std::optional<ShownStack> shown_stack(GtkWidget* outer) {
    const auto* stack = dynamic_cast<const StackNavigation*>(arrangement_of(outer).get());
    return stack ? std::optional(stack->shown()) : std::nullopt;
}

GtkWidget* create_stack_navigation(std::uint64_t node_key) {
    auto stack = std::make_shared<StackNavigation>(node_key);
    stack->connect_handlers();
    GtkWidget* outer = stack->outer();
    detail::toolkit_state().nav_containers.insert(outer, std::move(stack));
    return outer;
}

} // namespace kuv::gtk::nav
