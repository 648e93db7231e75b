#include "arrangement.hpp"
#include "../tree/accessible_name.hpp"

#include "../lib/per_thread.hpp"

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

ArrangementState& arrangement_state() { return detail::per_thread<ArrangementState>(); }

std::shared_ptr<Arrangement> arrangement_of(GtkWidget* outer) {
    // The tree asks while it tears down its widgets, which may be after the
    // thread dropped the tables.
    ArrangementState* state = detail::per_thread_if_alive<ArrangementState>();
    if (outer == nullptr || state == nullptr) return nullptr;
    return state->arrangements.get(outer).value_or(nullptr);
}

void register_arrangement(GtkWidget* outer, std::shared_ptr<Arrangement> arrangement) {
    arrangement_state().arrangements.insert(outer, std::move(arrangement));
}

std::optional<ArrangedChild> arranged_child(GtkWidget* child) { return arrangement_state().arranged_children.get(child); }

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

GtkWidget* new_reporting_cell(GtkWidget* child) {
    GtkWidget* holder = cell::new_fill_cell();
    const auto info = arranged_child(child);
    const std::uint64_t node_key = info ? info->node_key : 0;
    if (node_key != 0) cell::set_allocate_hook(holder, size_reporter(holder, node_key));
    gtk_widget_set_parent(child, holder);
    return holder;
}

void release_from_cell(GtkWidget* child) {
    GtkWidget* holder = gtk_widget_get_parent(child);
    if (holder != nullptr && cell::is_cell(holder)) cell::remove_child(holder, child);
}

} // namespace kuv::gtk::nav
