#include "arrangement.hpp"

#include "../lib/per_thread.hpp"

#include <kuv/localization/lookup.hpp>

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <algorithm>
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
    const auto* found = state->arrangements.find(outer);
    return found ? *found : nullptr;
}

void register_arrangement(GtkWidget* outer, std::shared_ptr<Arrangement> arrangement) {
    arrangement_state().arrangements.insert(outer, std::move(arrangement));
}

const ArrangedChild* arranged_child(GtkWidget* child) { return arrangement_state().arranged_children.find(child); }

GtkWidget* new_back_button() {
    GtkWidget* button = gtk_button_new_from_icon_name("go-previous-symbolic");
    const std::string label = localization::localize("kuv_back");
    gtk_widget_set_tooltip_text(button, label.c_str());
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
    return button;
}

GtkWidget* new_reporting_cell(GtkWidget* child) {
    GtkWidget* holder = cell::new_fill_cell();
    const ArrangedChild* info = arranged_child(child);
    const std::uint64_t node_key = info ? info->node_key : 0;
    if (node_key != 0) {
        auto last = std::make_shared<std::pair<int, int>>(0, 0);
        cell::set_allocate_hook(holder, [holder, node_key, last](int width, int height) {
            if (width <= 0 || height <= 0 || *last == std::pair(width, height)) return;
            *last = {width, height};
            // After GTK's allocation: the node lays out its content at the
            // new size, and widgets resized in the middle of an allocation
            // are left without one and not drawn. A cell gone by then took
            // its child out: the size is nobody's any more.
            defer_idle([cell = WeakRef<GtkWidget>(holder), node_key, width, height] {
                if (!cell.get()) return;
                deliver_event(node_key, ev::Resized{static_cast<double>(width), static_cast<double>(height)});
            });
        });
    }
    gtk_widget_set_parent(child, holder);
    return holder;
}

void release_from_cell(GtkWidget* child) {
    GtkWidget* holder = gtk_widget_get_parent(child);
    if (holder != nullptr && cell::is_cell(holder)) cell::remove_child(holder, child);
}

} // namespace kuv::gtk::nav
