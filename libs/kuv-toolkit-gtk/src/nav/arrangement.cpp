#include "arrangement.hpp"
#include "../tree/accessible_name.hpp"

#include "../lib/per_thread.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/localization/lookup.hpp>

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace kuv::gtk::nav {

void Arrangement::attach(GtkWidget* child, std::size_t index) {
    if (holds(child)) return;
    const std::size_t at = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), child);
    place(child, at);
}

void Arrangement::detach(GtkWidget* child) {
    if (!holds(child)) return;
    std::erase(m_children, child);
    remove(child);
}

bool Arrangement::holds(GtkWidget* child) const { return std::ranges::find(m_children, child) != m_children.end(); }

std::shared_ptr<Arrangement> arrangement_of(GtkWidget* outer) {
    // The tree asks while it tears down its widgets, which may be after the
    // thread dropped its state.
    auto* state = detail::per_thread_if_alive<detail::ToolkitState>();
    if (outer == nullptr || state == nullptr) return nullptr;
    for (const auto* hosts : {&state->nav_containers, &state->nav_hosts, &state->split_views}) {
        if (auto found = hosts->get(outer)) return std::move(*found);
    }
    return nullptr;
}

std::uint64_t page_node_key(GtkWidget* page) { return detail::toolkit_state().nav_page_nodes.get(page).value_or(0); }

std::optional<std::string> page_title(GtkWidget* page) { return detail::toolkit_state().nav_page_names.get(page); }

GtkWidget* new_back_button() {
    GtkWidget* button = gtk_button_new_from_icon_name("go-previous-symbolic");
    const std::string label = localization::localize("kuv_back");
    gtk_widget_set_tooltip_text(button, label.c_str());
    set_accessible_name(button, label);
    return button;
}

namespace {

// The size a cell was given last, and the last its node heard.
struct ReportedSizes {
    std::pair<int, int> given{0, 0};
    std::pair<int, int> heard{0, 0};
};

// Widgets resized in the middle of GTK's allocation are left without one
// and not drawn, so the node hears its size in a layout pass of its own
// after the allocation; the frame clock runs that pass before it paints, so
// the frame shows the content laid out at the new size. A node hears only
// the last of the sizes given before its pass. A cell gone by then took its
// child out: the size is nobody's any more.
cell::AllocateHook size_reporter(GtkWidget* holder, std::uint64_t node_key) {
    auto sizes = std::make_shared<ReportedSizes>();
    return [holder, node_key, sizes](int width, int height) {
        if (width <= 0 || height <= 0 || sizes->given == std::pair(width, height)) return;
        sizes->given = {width, height};
        at_next_layout(holder, [cell = WeakRef<GtkWidget>(holder), node_key, sizes] {
            if (!cell.get() || sizes->heard == sizes->given) return;
            sizes->heard = sizes->given;
            const auto [width, height] = sizes->heard;
            deliver_event(node_key, ev::Resized{static_cast<double>(width), static_cast<double>(height)});
        });
    };
}

} // namespace

GtkWidget* new_reporting_cell(GtkWidget* child, std::uint64_t node_key) {
    GtkWidget* holder = cell::new_fill_cell();
    if (node_key != 0) cell::set_allocate_hook(holder, size_reporter(holder, node_key));
    gtk_widget_set_parent(child, holder);
    return holder;
}

void release_from_cell(GtkWidget* child) {
    GtkWidget* holder = gtk_widget_get_parent(child);
    if (holder != nullptr && cell::is_cell(holder)) cell::remove_child(holder, child);
}

} // namespace kuv::gtk::nav
