// The split navigation host: a sidebar, an optional content column and the
// detail, in two nested panes. It turns compact (sidebar hidden) when the
// window gets too narrow for the columns' minimum widths.
#include "arrangement.hpp"
#include "nav_hosts.hpp"

#include "../lib/pixel_sizes.hpp"

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace kuv::gtk::nav {
namespace {

constexpr int initial_sidebar_width = 240;
constexpr int widest_sidebar = 400;
constexpr int content_column_limit = 220;
constexpr int detail_position_without_column = 300;
constexpr int narrowest_inner_limit = 560;
constexpr double leave_compact_slack = 25;

GtkWidget* new_paned(GtkWidget* start, GtkWidget* end, int position) {
    GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_paned_set_start_child(GTK_PANED(paned), start);
    gtk_paned_set_end_child(GTK_PANED(paned), end);
    gtk_paned_set_resize_start_child(GTK_PANED(paned), FALSE);
    gtk_paned_set_resize_end_child(GTK_PANED(paned), TRUE);
    gtk_paned_set_shrink_start_child(GTK_PANED(paned), FALSE);
    gtk_paned_set_shrink_end_child(GTK_PANED(paned), FALSE);
    gtk_paned_set_position(GTK_PANED(paned), position);
    return paned;
}

int minimum_width(GtkWidget* widget) {
    int minimum = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr, nullptr);
    return minimum;
}

// Moves a divider after GTK has finished the allocation that moved it.
void set_position_later(GtkWidget* paned, int position) {
    auto target = std::make_shared<WeakRef<GtkWidget>>(paned);
    defer_idle([target, position] {
        if (auto alive = target->get()) gtk_paned_set_position(GTK_PANED(alive.get()), position);
    });
}

class SplitNavigation final : public Arrangement, public std::enable_shared_from_this<SplitNavigation> {
public:
    explicit SplitNavigation(const NavProps& props)
        : m_content_width(props.list_column_width
                              ? std::min(detail::clamp_to_int(*props.list_column_width), content_column_limit)
                              : content_column_limit),
          m_inner_position(props.list_column_width ? detail::clamp_to_int(*props.list_column_width)
                                                   : detail_position_without_column),
          m_content_shown(props.list_column_width && props.list_column_shown) {
        for (GtkWidget*& pane : m_panes) pane = cell::new_fill_cell();
        gtk_widget_add_css_class(sidebar(), "sidebar-pane");
        gtk_widget_set_size_request(sidebar(), sidebar_minimum_width, -1);
        gtk_widget_set_size_request(content(), m_content_width, -1);
        gtk_widget_set_visible(content(), m_content_shown);
        gtk_widget_set_size_request(pane(NavPane::Detail), detail_minimum_width, -1);
        m_inner = new_paned(content(), pane(NavPane::Detail), m_inner_position);
        m_outer = new_paned(sidebar(), m_inner, initial_sidebar_width);
        m_outer_cell = cell::new_fill_cell();
        gtk_widget_set_parent(m_outer, m_outer_cell);
    }

    GtkWidget* outer() const { return m_outer_cell; }

    void connect_handlers() {
        std::weak_ptr<SplitNavigation> weak = weak_from_this();
        cell::set_allocate_hook(m_outer_cell, [weak](int width, int) {
            if (auto self = weak.lock()) self->on_width(width);
        });
        connect<void(GObject*, GParamSpec*)>(m_outer, "notify::position", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_sidebar_dragged();
        });
        connect<void(GObject*, GParamSpec*)>(m_inner, "notify::position", [weak](GObject*, GParamSpec*) {
            if (auto self = weak.lock()) self->on_content_dragged();
        });
    }

    bool apply(const AnyValue& update) override {
        const auto* nav = update.get<NavCommand>();
        const auto* column = nav ? std::get_if<nav_command::ShowContentList>(nav) : nullptr;
        if (column == nullptr) return false;
        m_content_shown = column->shown;
        if (gtk_widget_get_visible(content()) != m_content_shown) gtk_widget_set_visible(content(), m_content_shown);
        if (m_content_shown) gtk_paned_set_position(GTK_PANED(m_inner), m_inner_position);
        return true;
    }

    bool toggle_sidebar() override {
        m_sidebar_hidden = !m_sidebar_hidden;
        show_sidebar_as_decided();
        return true;
    }

private:
    GtkWidget* pane(NavPane which) const { return m_panes[static_cast<std::size_t>(which)]; }
    GtkWidget* sidebar() const { return pane(NavPane::Sidebar); }
    GtkWidget* content() const { return pane(NavPane::Content); }

    void place(GtkWidget* child, std::size_t) override {
        const ArrangedChild* info = arranged_child(child);
        const auto slot = info ? info->slot : static_cast<std::uint8_t>(NavPane::Detail);
        const NavPane which = slot <= static_cast<std::uint8_t>(NavPane::Detail) ? static_cast<NavPane>(slot)
                                                                                  : NavPane::Detail;
        gtk_widget_set_parent(new_reporting_cell(child), pane(which));
    }

    void remove(GtkWidget* child) override {
        GtkWidget* holder = gtk_widget_get_parent(child);
        release_from_cell(child);
        if (holder != nullptr && cell::is_cell(holder)) gtk_widget_unparent(holder);
    }

    void on_width(int width) {
        if (width <= 0) return;
        restore_content_width();
        if (m_sidebar_hidden) return;
        const bool compact = split_is_compact(m_compact, width, minimum_width(m_inner), m_sidebar_width);
        if (compact == m_compact) return;
        m_compact = compact;
        std::weak_ptr<SplitNavigation> weak = weak_from_this();
        defer_idle([weak] {
            if (auto self = weak.lock()) self->show_sidebar_as_decided();
        });
    }

    void show_sidebar_as_decided() {
        const bool visible = !m_sidebar_hidden && !m_compact;
        if (gtk_widget_get_visible(sidebar()) == visible) return;
        gtk_widget_set_visible(sidebar(), visible);
        if (visible) gtk_paned_set_position(GTK_PANED(m_outer), m_sidebar_width);
    }

    void on_sidebar_dragged() {
        const int position = gtk_paned_get_position(GTK_PANED(m_outer));
        if (position > widest_sidebar) {
            set_position_later(m_outer, widest_sidebar);
            return;
        }
        if (position < sidebar_minimum_width || m_sidebar_hidden || m_compact) return;
        if (position + minimum_width(m_inner) + 1 < gtk_widget_get_width(m_outer)) m_sidebar_width = position;
    }

    // A narrower window pushed the content column in; it gets its width
    // back as soon as there is room again.
    void restore_content_width() {
        if (!m_content_shown || gtk_paned_get_position(GTK_PANED(m_inner)) >= m_inner_position) return;
        set_position_later(m_inner, m_inner_position);
    }

    void on_content_dragged() {
        // A move that comes with a new width is the window's doing, not a
        // drag by the user, and is not kept as the column's width.
        const int inner_width = gtk_widget_get_width(m_inner);
        if (std::exchange(m_inner_width, inner_width) != inner_width) return;
        const int position = gtk_paned_get_position(GTK_PANED(m_inner));
        const int limit = std::max(m_inner_position, narrowest_inner_limit);
        if (position > limit) {
            set_position_later(m_inner, limit);
            return;
        }
        if (position < m_content_width || !m_content_shown) return;
        if (position + detail_minimum_width + 1 < gtk_widget_get_width(m_inner)) m_inner_position = position;
    }

    std::array<GtkWidget*, 3> m_panes{};
    GtkWidget* m_inner = nullptr;
    GtkWidget* m_outer = nullptr;
    GtkWidget* m_outer_cell = nullptr;
    int m_sidebar_width = initial_sidebar_width;
    int m_content_width;
    int m_inner_position;
    int m_inner_width = 0;
    bool m_content_shown;
    bool m_sidebar_hidden = false;
    bool m_compact = false;
};

} // namespace

bool split_is_compact(bool compact, double width, double inner_minimum, double sidebar_width) {
    if (compact) return width < inner_minimum + sidebar_width + leave_compact_slack;
    return width < inner_minimum + sidebar_minimum_width + 1;
}

GtkWidget* create_split_navigation(const NavProps& props) {
    auto split = std::make_shared<SplitNavigation>(props);
    split->connect_handlers();
    GtkWidget* outer = split->outer();
    register_arrangement(outer, std::move(split));
    return outer;
}

} // namespace kuv::gtk::nav
