/*
 * Hosts two panes in a GtkPaned inside an outer cell, either as a split kept by fraction or as an
 * inspector kept by width. The divider cannot be placed before there is a size, so the outer
 * cell's allocate hook places it and sets m_positioned. From then on a change of position counts
 * as the user's, unless set_position is making it. The create functions build the object, connect
 * its handlers and store it in the toolkit state under its outer widget.
 */
#include "splits.hpp"

#include "arrangement.hpp"

#include "../lib/pixel_sizes.hpp"
#include "../lib/toolkit_state.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kuv::gtk::nav {
namespace {

// The smallest change of the fraction worth an event. One pixel of an 801 pixel split is 0.00125,
// so a real move passes and rounding noise does not.
constexpr double fraction_report_step = 0.0001;

GtkOrientation native_orientation(SplitOrientation orientation) {
    return orientation == SplitOrientation::Vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
}

// The pane a child goes to: its side, or by position the first child's
// first and every other second.
std::size_t side_of(const std::optional<PaneEntry>& pane, std::size_t index) {
    // A child without an entry goes to the first pane whatever its index; the index counts only
    // for ByPosition.
    const auto side = pane ? static_cast<PaneSide>(pane->side) : PaneSide::First;
    if (side == PaneSide::ByPosition) return index == 0 ? 0 : 1;
    return side == PaneSide::Second ? 1 : 0;
}

// Two cells in a paned inside an outer cell; the children of the
// arrangement go into the cells, each in a cell of its own that reports
// its size.
class TwoPanes : public Arrangement {
protected:
    explicit TwoPanes(GtkOrientation orientation) : m_paned(gtk_paned_new(orientation)) {
        read_as_group(m_paned);
        for (GtkWidget*& pane : m_panes) pane = cell::new_fill_cell();
        m_outer = cell::new_fill_cell();
        gtk_widget_set_parent(m_paned, m_outer);
    }

    // The entry the child's pane node left, in the table of the
    // arrangement's own pane kind.
    virtual std::optional<PaneEntry> pane_entry(GtkWidget* child) const = 0;

    void place(GtkWidget* child, std::size_t index) override {
        const auto pane = pane_entry(child);
        // The reporting cell carries the pane's node key, or 0 when the child has no entry.
        gtk_widget_set_parent(new_reporting_cell(child, pane ? pane->node_key : 0), m_panes[side_of(pane, index)]);
    }
    void remove(GtkWidget* child) override {
        // The holder is looked up before the release, since afterwards the child may no longer
        // have it as its parent.
        GtkWidget* holder = gtk_widget_get_parent(child);
        release_from_cell(child);
        if (holder != nullptr && cell::is_cell(holder)) gtk_widget_unparent(holder);
    }

    // Moves the divider without taking it for the user's drag.
    void set_position(int position) {
        // GTK emits "notify::position" during this call, so on_dragged runs while the flag is set
        // and returns early.
        m_positioning.while_set([&] { gtk_paned_set_position(GTK_PANED(m_paned), position); });
    }

    std::array<GtkWidget*, 2> m_panes{};
    GtkWidget* m_paned;
    GtkWidget* m_outer;
    MuteFlag m_positioning;
    // False until the divider was first placed from a real size. Before that the paned's position
    // says nothing about the share or width, so it is neither read nor reported.
    bool m_positioned = false;

public:
    GtkWidget* outer() const { return m_outer; }
};

class ResizableSplit final : public TwoPanes, public std::enable_shared_from_this<ResizableSplit> {
public:
    ResizableSplit(const SplitProps& props, std::uint64_t node_key)
        : TwoPanes(native_orientation(props.orientation)), m_node_key(node_key),
          m_fraction(held_split_fraction(props.fraction)) {
        gtk_paned_set_start_child(GTK_PANED(m_paned), m_panes[0]);
        gtk_paned_set_end_child(GTK_PANED(m_paned), m_panes[1]);
        // Without shrinking, the divider stops where a pane reaches its requested minimum size.
        gtk_paned_set_shrink_start_child(GTK_PANED(m_paned), FALSE);
        gtk_paned_set_shrink_end_child(GTK_PANED(m_paned), FALSE);
        request_pane_sizes(props.minimum_pane);
    }

    void connect_handlers() {
        // weak_from_this is empty inside a constructor, so this must run after make_shared. The
        // handlers lock the weak pointer on each call and do nothing once the split is gone.
        std::weak_ptr<ResizableSplit> weak = weak_from_this();
        // The outer cell's size is the paned's, which GTK allocates right after.
        cell::set_allocate_hook(m_outer, [weak](int width, int height) {
            // An allocation without length leaves m_positioned false, so the next one tries again.
            // Once placed, the hook no longer moves the divider.
            if (auto self = weak.lock(); self && !self->m_positioned)
                self->apply_fraction(self->is_vertical() ? height : width);
        });
        connect<void(GObject*, GParamSpec*)>(m_paned, "notify::position", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_dragged();
        });
    }

    // The share the divider shows, once it is placed.
    std::optional<double> shown_fraction() const {
        // The divider takes one pixel of the length. At length 801 and position 200 the share is
        // 200 / 800 = 0.25. The negated test also turns away a value that is not a number.
        const double usable = length() - 1;
        if (!m_positioned || !(usable > 0)) return std::nullopt;
        return held_split_fraction(gtk_paned_get_position(GTK_PANED(m_paned)) / usable);
    }

    void show_split(const SplitUpdate& update) override {
        if (const auto* fraction = std::get_if<split_update::Fraction>(&update)) {
            m_fraction = held_split_fraction(fraction->fraction);
        } else {
            const auto& orientation = std::get<split_update::Orientation>(update);
            gtk_orientable_set_orientation(GTK_ORIENTABLE(m_paned), native_orientation(orientation.orientation));
            // The minimum applies along the divider's axis, so it is requested again after the
            // orientation has changed.
            request_pane_sizes(orientation.minimum_pane);
        }
        // Before the first placement the new fraction is just kept for the allocate hook. After a
        // turn the same fraction is applied to the new axis: 0.25 puts the divider at 200 in a
        // length of 801 and at 100 in 401.
        if (m_positioned) apply_fraction(length());
    }

private:
    std::optional<PaneEntry> pane_entry(GtkWidget* child) const override {
        return detail::toolkit_state().split_panes.get(child);
    }

    bool is_vertical() const {
        return gtk_orientable_get_orientation(GTK_ORIENTABLE(m_paned)) == GTK_ORIENTATION_VERTICAL;
    }
    double length() const {
        return is_vertical() ? gtk_widget_get_height(m_paned) : gtk_widget_get_width(m_paned);
    }

    void request_pane_sizes(double minimum) {
        const int size = detail::round_to_int(minimum);
        for (GtkWidget* pane : m_panes) {
            // The cross axis gets -1, which clears the request left there by the previous
            // orientation.
            if (is_vertical()) gtk_widget_set_size_request(pane, -1, size);
            else gtk_widget_set_size_request(pane, size, -1);
        }
    }

    void apply_fraction(double along) {
        const auto position = split_position(along, m_fraction);
        // Without a length there is no position; returning here keeps m_positioned false.
        if (!position) return;
        set_position(*position);
        m_positioned = true;
    }

    void on_dragged() {
        // Skips moves made by set_position and those that come before the first placement.
        if (m_positioning.is_set() || !m_positioned) return;
        const double usable = std::max(length() - 1, 0.0);
        if (usable <= 0) return;
        const double fraction = held_split_fraction(gtk_paned_get_position(GTK_PANED(m_paned)) / usable);
        // The user's share is the split's from now on: the divider keeps it
        // when the split is turned or placed again.
        m_fraction = fraction;
        // m_fraction is already updated here, so a change too small to report still counts for
        // later placements.
        if (std::abs(fraction - m_reported) <= fraction_report_step) return;
        m_reported = fraction;
        deliver_event(m_node_key, ev::ValueChanged{fraction});
    }

    std::uint64_t m_node_key;
    double m_fraction;
    // The fraction last delivered. It starts at -1, further than the step from any share of 0 or
    // more, so the first drag is reported.
    double m_reported = -1;
};

class Inspector final : public TwoPanes, public std::enable_shared_from_this<Inspector> {
public:
    explicit Inspector(const InspectorProps& props)
        : TwoPanes(GTK_ORIENTATION_HORIZONTAL), m_width(props.width), m_leading(props.leading), m_shown(props.shown) {
        GtkWidget* inspector = m_panes[1];
        // The request is the least width the pane can be dragged to, not its starting width: a
        // width of 300 requests 160, a width of 120 requests 120.
        gtk_widget_set_size_request(inspector, detail::clamp_to_int(std::min(props.width, inspector_request_limit)),
                                    -1);
        gtk_widget_set_visible(inspector, m_shown);
        gtk_paned_set_start_child(GTK_PANED(m_paned), m_leading ? inspector : m_panes[0]);
        gtk_paned_set_end_child(GTK_PANED(m_paned), m_leading ? m_panes[0] : inspector);
        gtk_paned_set_resize_start_child(GTK_PANED(m_paned), m_leading);
        gtk_paned_set_resize_end_child(GTK_PANED(m_paned), !m_leading);
        gtk_paned_set_shrink_start_child(GTK_PANED(m_paned), FALSE);
        gtk_paned_set_shrink_end_child(GTK_PANED(m_paned), FALSE);
        // A leading inspector's position is simply its width, so it can be set before any
        // allocation. A trailing one also needs the container's width and waits for the hook.
        if (m_leading) gtk_paned_set_position(GTK_PANED(m_paned), detail::round_to_int(m_width));
    }

    void connect_handlers() {
        // As in the split, the weak pointer exists only once a shared pointer owns the object, so
        // this runs after construction.
        std::weak_ptr<Inspector> weak = weak_from_this();
        cell::set_allocate_hook(m_outer, [weak](int width, int) {
            if (auto self = weak.lock(); self && !self->m_positioned) {
                self->set_position(inspector_position(width, self->m_width, self->m_leading));
                self->m_positioned = true;
            }
        });
        connect<void(GObject*, GParamSpec*)>(m_paned, "notify::position", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_dragged();
        });
    }

    void show_inspector(const InspectorUpdate& update) override {
        m_shown = std::get<inspector_update::Shown>(update).shown;
        gtk_widget_set_visible(m_panes[1], m_shown);
        // m_width outlives hiding, so the inspector comes back at the width it had, measured
        // against the container's present width.
        if (m_shown) set_position(inspector_position(gtk_widget_get_width(m_outer), m_width, m_leading));
    }

    // Read from the pane, as the user sees it.
    bool shows_inspector() const { return gtk_widget_get_visible(m_panes[1]) != FALSE; }

private:
    std::optional<PaneEntry> pane_entry(GtkWidget* child) const override {
        return detail::toolkit_state().inspector_panes.get(child);
    }

    void on_dragged() {
        if (m_positioning.is_set() || !m_positioned) return;
        // A pane without an allocation has width 0; ignoring it keeps the last real width for the
        // next showing.
        if (const int width = gtk_widget_get_width(m_panes[1]); width > 0) m_width = width;
    }

    double m_width;
    bool m_leading;
    bool m_shown;
};

} // namespace

std::optional<int> split_position(double length, double fraction) {
    // For a length of 801 and a fraction of 0.25 this gives 800 * 0.25 = 200. Lengths of 1 or less
    // leave nothing to share and give none.
    const double usable = std::max(length - 1, 0.0);
    if (!(usable > 0)) return std::nullopt;
    return detail::round_to_int(usable * held_split_fraction(fraction));
}

int inspector_position(double container_width, double inspector_width, bool leading) {
    // A leading inspector starts at the container's edge, so its width is the position. An unknown
    // container width falls back to the same value.
    if (leading || !(container_width > 0)) return detail::round_to_int(inspector_width);
    // A trailing inspector of 250 in a container of 1000 puts the divider at 1000 - 1 - 250 = 749.
    // A container narrower than the inspector would give a negative position, which is held at 0.
    return std::max(detail::round_to_int(container_width - 1 - inspector_width), 0);
}

std::optional<double> shown_split_fraction(GtkWidget* outer) {
    // The cast gives null for another kind of arrangement as well as for no arrangement, so both
    // answer none.
    const auto* split = dynamic_cast<const ResizableSplit*>(arrangement_of(outer).get());
    return split ? split->shown_fraction() : std::nullopt;
}

std::optional<bool> shown_inspector_open(GtkWidget* outer) {
    const auto* inspector = dynamic_cast<const Inspector*>(arrangement_of(outer).get());
    return inspector ? std::optional(inspector->shows_inspector()) : std::nullopt;
}

GtkWidget* create_split(const SplitProps& props, std::uint64_t node_key) {
    auto split = std::make_shared<ResizableSplit>(props, node_key);
    split->connect_handlers();
    // Taken before the insert, because the shared pointer is moved into the table there.
    GtkWidget* outer = split->outer();
    detail::toolkit_state().split_views.insert(outer, std::move(split));
    return outer;
}

GtkWidget* create_inspector(const InspectorProps& props) {
    auto inspector = std::make_shared<Inspector>(props);
    inspector->connect_handlers();
    GtkWidget* outer = inspector->outer();
    detail::toolkit_state().nav_hosts.insert(outer, std::move(inspector));
    return outer;
}

} // namespace kuv::gtk::nav
