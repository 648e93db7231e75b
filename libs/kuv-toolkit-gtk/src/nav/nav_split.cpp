// The split navigation host: a sidebar, an optional content column and the
// detail, in two nested panes. As the window narrows it folds: first the
// sidebar goes (the sidebar toggle shows it alone), then content column and
// detail are shown one at a time, the detail after the user picks a row of
// the content column and with a way back to it.
#include "arrangement.hpp"
#include "nav_hosts.hpp"
#include "row_picks.hpp"

#include "../lib/pixel_sizes.hpp"
#include "../tree/accessible_name.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/tree/split_fold.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace kuv::gtk::nav {
namespace {

constexpr int widest_sidebar = static_cast<int>(split_sidebar_maximum_width);
constexpr int detail_position_without_column = 300;
constexpr int narrowest_inner_limit = 560;

GtkWidget* new_paned(GtkWidget* start, GtkWidget* end, int position) {
    GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    read_as_group(paned);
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

void show_if(GtkWidget* widget, bool visible) {
    if (gtk_widget_get_visible(widget) != visible) gtk_widget_set_visible(widget, visible);
}

// The bar above a detail shown alone, leading back to the content column.
GtkWidget* new_back_bar(GtkWidget** button) {
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(bar, "toolbar");
    *button = new_back_button();
    gtk_widget_add_css_class(*button, "flat");
    gtk_box_append(GTK_BOX(bar), *button);
    gtk_widget_set_visible(bar, FALSE);
    return bar;
}

class SplitNavigation final : public Arrangement, public std::enable_shared_from_this<SplitNavigation> {
public:
    explicit SplitNavigation(const NavProps& props)
        : m_content_width(detail::clamp_to_int(split_content_minimum(props))),
          m_inner_position(props.list_column_width ? detail::clamp_to_int(*props.list_column_width)
                                                   : detail_position_without_column),
          m_two_panes(props.list_column_width ? m_inner_position + detail_minimum_width : 0),
          m_sidebar_width(static_cast<int>(split_first_sidebar_width(props))) {
        m_view.content_shown = props.list_column_width && props.list_column_shown;
        for (GtkWidget*& pane : m_panes) pane = cell::new_fill_cell();
        gtk_widget_add_css_class(sidebar(), "sidebar-pane");
        gtk_widget_set_size_request(sidebar(), sidebar_minimum_width, -1);
        gtk_widget_set_size_request(content(), m_content_width, -1);
        gtk_widget_set_visible(content(), m_view.content_shown);
        gtk_widget_set_size_request(pane(NavPane::Detail), detail_minimum_width, -1);
        gtk_widget_set_vexpand(pane(NavPane::Detail), TRUE);
        m_detail_side = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        m_back_bar = new_back_bar(&m_back_button);
        gtk_box_append(GTK_BOX(m_detail_side), m_back_bar);
        gtk_box_append(GTK_BOX(m_detail_side), pane(NavPane::Detail));
        m_inner = new_paned(content(), m_detail_side, m_inner_position);
        m_outer = new_paned(sidebar(), m_inner, m_sidebar_width);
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
        // A row picked in the sidebar shown alone leads on to its content.
        watch_row_picks(sidebar(), [weak] {
            auto self = weak.lock();
            if (self && self->m_view.front == NavPane::Sidebar) self->bring_to_front(NavPane::Content);
        });
        watch_row_picks(content(), [weak] {
            if (auto self = weak.lock()) self->bring_to_front(NavPane::Detail);
        });
        connect<void(GtkButton*)>(m_back_button, "clicked", [weak](GtkButton*) {
            if (auto self = weak.lock()) self->bring_to_front(NavPane::Content);
        });
        // Keyboard sent into a detail shown nowhere (a new item's field
        // asking for it) brings the detail to the front.
        GtkEventController* focus = gtk_event_controller_focus_new();
        connect<void(GtkEventControllerFocus*)>(focus, "enter", [weak](GtkEventControllerFocus*) {
            if (auto self = weak.lock()) self->bring_to_front(NavPane::Detail);
        });
        gtk_widget_add_controller(m_detail_side, focus);
    }

    void show_command(const NavCommand& command) override {
        const auto* column = std::get_if<nav_command::ShowContentList>(&command);
        if (column == nullptr) return;
        m_view.content_shown = column->shown;
        show_panes();
    }

    bool toggle_sidebar() override {
        toggle_split_sidebar(m_view);
        show_panes();
        return true;
    }

private:
    GtkWidget* pane(NavPane which) const { return m_panes[static_cast<std::size_t>(which)]; }
    GtkWidget* sidebar() const { return pane(NavPane::Sidebar); }
    GtkWidget* content() const { return pane(NavPane::Content); }

    void place(GtkWidget* child, std::size_t) override {
        const auto slot = detail::toolkit_state().child_kinds.get(child).value_or(static_cast<std::uint8_t>(NavPane::Detail));
        const NavPane which = slot <= static_cast<std::uint8_t>(NavPane::Detail) ? static_cast<NavPane>(slot)
                                                                                  : NavPane::Detail;
        gtk_widget_set_parent(new_reporting_cell(child, page_node_key(child)), pane(which));
    }

    void remove(GtkWidget* child) override {
        GtkWidget* holder = gtk_widget_get_parent(child);
        release_from_cell(child);
        if (holder != nullptr && cell::is_cell(holder)) gtk_widget_unparent(holder);
    }

    void on_width(int width) {
        if (width <= 0) return;
        // Measured only with both inner columns shown: alone, one of them
        // would answer for both.
        if (m_view.fold != SplitFold::OnePane && gtk_widget_get_visible(m_inner)) {
            m_inner_minimum = minimum_width(m_inner);
            restore_content_width();
        }
        const SplitFold fold =
            split_fold_at(m_view.fold, width, {.inner_minimum = static_cast<double>(m_inner_minimum),
                                               .sidebar = static_cast<double>(m_sidebar_width),
                                               .two_panes = static_cast<double>(m_two_panes)});
        if (fold == m_view.fold) return;
        m_view.fold = fold;
        if (fold == SplitFold::Wide) m_view.front = NavPane::Content;
        // Before the panes are given their places in this same layout, so
        // no frame shows the panes of the old fold: a window that opens
        // narrow shows one column from its first frame, and the pointer
        // never rests on a pane that is gone.
        show_panes();
    }

    // The user went to another column; only a folded host shows the change.
    void bring_to_front(NavPane to) {
        if (m_view.front == to) return;
        m_view.front = to;
        if (m_view.fold != SplitFold::Wide) show_panes();
    }

    void show_panes() {
        const PaneVisibility shown = visible_panes(m_view);
        const bool sidebar_appears = shown.sidebar && !gtk_widget_get_visible(sidebar());
        const bool content_appears = shown.content && !gtk_widget_get_visible(content());
        show_if(sidebar(), shown.sidebar);
        show_if(content(), shown.content);
        show_if(m_detail_side, shown.detail);
        show_if(m_back_bar, shown.back);
        show_if(m_inner, shown.content || shown.detail);
        if (sidebar_appears && shown.detail) gtk_paned_set_position(GTK_PANED(m_outer), m_sidebar_width);
        if (content_appears && shown.detail) gtk_paned_set_position(GTK_PANED(m_inner), m_inner_position);
    }

    void on_sidebar_dragged() {
        const int position = gtk_paned_get_position(GTK_PANED(m_outer));
        if (position > widest_sidebar) {
            set_position_later(m_outer, widest_sidebar);
            return;
        }
        if (position < sidebar_minimum_width || m_view.sidebar_hidden || m_view.fold != SplitFold::Wide) return;
        if (position + minimum_width(m_inner) + 1 < gtk_widget_get_width(m_outer)) m_sidebar_width = position;
    }

    // A narrower window pushed the content column in; it gets its width
    // back as soon as there is room again.
    void restore_content_width() {
        if (!m_view.content_shown || gtk_paned_get_position(GTK_PANED(m_inner)) >= m_inner_position) return;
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
        if (position < m_content_width || !m_view.content_shown || m_view.fold == SplitFold::OnePane) return;
        if (position + detail_minimum_width + 1 < gtk_widget_get_width(m_inner)) m_inner_position = position;
    }

    std::array<GtkWidget*, 3> m_panes{};
    GtkWidget* m_detail_side = nullptr;
    GtkWidget* m_back_bar = nullptr;
    GtkWidget* m_back_button = nullptr;
    GtkWidget* m_inner = nullptr;
    GtkWidget* m_outer = nullptr;
    GtkWidget* m_outer_cell = nullptr;
    int m_content_width;
    int m_inner_position;
    int m_two_panes;
    // Where the sidebar ends while the user has not dragged it elsewhere.
    int m_sidebar_width;
    int m_inner_width = 0;
    int m_inner_minimum = 0;
    SplitView m_view;
};

} // namespace

GtkWidget* create_split_navigation(const NavProps& props) {
    auto split = std::make_shared<SplitNavigation>(props);
    split->connect_handlers();
    GtkWidget* outer = split->outer();
    detail::toolkit_state().nav_containers.insert(outer, std::move(split));
    return outer;
}

} // namespace kuv::gtk::nav
