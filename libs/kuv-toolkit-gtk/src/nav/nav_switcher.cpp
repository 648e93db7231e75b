// The switcher navigation host: a view stack under a view switcher. The
// page attached at index i is named "p<i>"; the one at index 0 is present
// but not offered, so the switcher's choice n is page n + 1.
#include "arrangement.hpp"
#include "nav_hosts.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace kuv::gtk::nav {
namespace {

// Shows the host's attached pages in a view stack and reports the page the user switches to as a
// zero-based choice. The page's name carries its index both ways: placing and selecting build the
// name, and a switch reads the number back out of it. The renderer's own changes to the stack run
// while the mute flag is set, so only a switch made elsewhere reaches the node as an event. Each
// page sits in a cell of its own, and it is that cell, not the page's widget, that the stack
// knows.
constexpr int switcher_margin = 6;

std::string page_name(std::size_t index) { return fmt::format("p{}", index); }

// The switcher choice a page name stands for: "p<n>" (an optional "+" before
// the digits) with n >= 1 is choice n - 1.
std::optional<std::int64_t> choice_of(std::string_view name) {
    if (!name.starts_with('p')) return std::nullopt;
    name.remove_prefix(1);
    if (name.starts_with('+')) name.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The number has to reach the end of the name and be at least 1: "p3" gives choice 2, while
    // "p", "p2x" and "p0" give none. from_chars reads a minus sign but no plus, which is why the
    // plus is taken off beforehand.
    if (name.empty() || error != std::errc{} || end != name.data() + name.size() || number < 1) return std::nullopt;
    return number - 1;
}

class SwitcherNavigation final : public Arrangement, public std::enable_shared_from_this<SwitcherNavigation> {
public:
    explicit SwitcherNavigation(std::uint64_t node_key)
        : m_node_key(node_key), m_box(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), m_stack(adw_view_stack_new()) {
        gtk_widget_set_vexpand(m_stack, TRUE);
        GtkWidget* switcher = adw_view_switcher_new();
        adw_view_switcher_set_policy(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_SWITCHER_POLICY_WIDE);
        adw_view_switcher_set_stack(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_STACK(m_stack));
        gtk_widget_set_halign(switcher, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_top(switcher, switcher_margin);
        gtk_widget_set_margin_bottom(switcher, switcher_margin);
        gtk_box_append(GTK_BOX(m_box), switcher);
        gtk_box_append(GTK_BOX(m_box), m_stack);
    }

    GtkWidget* outer() const { return m_box; }

    void connect_handlers() {
        // Needs a shared pointer that already owns the object, so this can't be done in the
        // constructor. The handler holds a weak pointer and so doesn't keep the arrangement alive.
        std::weak_ptr<SwitcherNavigation> weak = weak_from_this();
        connect<void(GObject*, GParamSpec*)>(m_stack, "notify::visible-child-name", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_switched();
        });
    }

    void show_command(const NavCommand& command) override {
        const auto* select = std::get_if<nav_command::SelectPage>(&command);
        if (select == nullptr) return;
        const std::string name = page_name(std::size_t{select->index} + 1);
        // A choice with no page attached yet is dropped, not remembered for later. Choice 0 looks
        // for "p1".
        if (adw_view_stack_get_child_by_name(ADW_VIEW_STACK(m_stack), name.c_str()) != nullptr)
            m_muted.while_set([&] { adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(m_stack), name.c_str()); });
    }

private:
    void show_child_title(GtkWidget* child, const std::string& title) override {
        GtkWidget* holder = gtk_widget_get_parent(child);
        // Only a page whose cell sits directly in the stack has a title to change.
        if (holder == nullptr || gtk_widget_get_parent(holder) != m_stack) return;
        adw_view_stack_page_set_title(adw_view_stack_get_page(ADW_VIEW_STACK(m_stack), holder), title.c_str());
    }

    void place(GtkWidget* child, std::size_t index) override {
        const auto title = page_title(child);
        GtkWidget* holder = new_reporting_cell(child, page_node_key(child));
        const std::string name = page_name(index);
        // Adding a page can already change the visible child, so adding and choosing share one
        // muted step.
        m_muted.while_set([&] {
            AdwViewStackPage* page =
                adw_view_stack_add_titled(ADW_VIEW_STACK(m_stack), holder, name.c_str(), title ? title->c_str() : "");
            if (index == 0) {
                adw_view_stack_page_set_visible(page, FALSE);
                gtk_widget_set_visible(holder, FALSE);
            } else if (adw_view_stack_get_visible_child(ADW_VIEW_STACK(m_stack)) == nullptr ||
                       !gtk_widget_get_visible(adw_view_stack_get_visible_child(ADW_VIEW_STACK(m_stack)))) {
                adw_view_stack_set_visible_child(ADW_VIEW_STACK(m_stack), holder);
            }
        });
    }

    void remove(GtkWidget* child) override {
        // Looked up while the child is still inside its cell, since the stack can only remove the
        // cell.
        GtkWidget* holder = gtk_widget_get_parent(child);
        release_from_cell(child);
        if (holder != nullptr && gtk_widget_get_parent(holder) == m_stack)
            m_muted.while_set([&] { adw_view_stack_remove(ADW_VIEW_STACK(m_stack), holder); });
    }

    void on_switched() {
        if (m_muted.is_set()) return;
        const char* name = adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(m_stack));
        if (name == nullptr) return;
        // The name "p0" stands for no choice, so landing on the page that isn't offered sends
        // nothing.
        if (const auto choice = choice_of(name)) deliver_event(m_node_key, ev::Selected{*choice});
    }

    std::uint64_t m_node_key;
    GtkWidget* m_box;
    GtkWidget* m_stack;
    MuteFlag m_muted;
};

} // namespace

GtkWidget* create_switcher_navigation(std::uint64_t node_key) {
    auto switcher = std::make_shared<SwitcherNavigation>(node_key);
    switcher->connect_handlers();
    GtkWidget* outer = switcher->outer();
    // The renderer's state takes over the shared pointer under the outer widget, which is read
    // beforehand because the move empties the local one.
    detail::toolkit_state().nav_containers.insert(outer, std::move(switcher));
    return outer;
}

} // namespace kuv::gtk::nav
