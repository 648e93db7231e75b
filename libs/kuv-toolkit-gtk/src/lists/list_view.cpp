// Building a list view and binding its rows: GTK recycles the row cells,
// the framework fills each one for the position it is bound to.
#include "cell_handle.hpp"
#include "list_reorder.hpp"
#include "list_state.hpp"
#include "list_swipe.hpp"
#include "list_tab.hpp"
#include "row_keys.hpp"
#include "../lib/toolkit_state.hpp"
#include "../tree/accessible_name.hpp"

#include "../input/event_modifiers.hpp"
#include "../theme/display_css.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace kuv::gtk::lists {
namespace {

constexpr double automatic_row_estimate = 44;

// Headers and decorations are shown, never picked.
void set_item_flags(GtkListItem* item, const NativeListConfig& config, std::uint64_t position) {
    if (!config.is_section_header && !config.is_decoration) return;
    const bool blocked = (config.is_section_header && config.is_section_header(position)) ||
                         (config.is_decoration && config.is_decoration(position));
    gtk_list_item_set_selectable(item, !blocked);
    gtk_list_item_set_activatable(item, !blocked);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(item), "focusable"))
        g_object_set(item, "focusable", blocked ? FALSE : TRUE, nullptr);
}

BoundRow* bound_row(ListState& state, GtkWidget* cell) {
    auto found = state.bound.find(cell);
    return found == state.bound.end() ? nullptr : &found->second;
}

// GTK may be measuring while the framework lays out, so a height change
// reaches the cell on idle.
void queue_cell_resize(GtkWidget* cell) {
    defer_idle([weak = WeakRef<GtkWidget>(cell)] {
        if (auto alive = weak.get()) gtk_widget_queue_resize(alive.get());
    });
}

// Once per cell: the layout finds the row the cell is bound to when it runs.
void install_cell_layout(const std::weak_ptr<ListState>& weak, GtkWidget* cell) {
    cell::set_layout(
        cell,
        [weak](GtkWidget* laid_out, double width) {
            run_or_defer([weak, cell = WeakRef<GtkWidget>(laid_out), width] {
                const auto alive = weak.lock();
                const auto widget = cell.get();
                if (!alive || !widget || !alive->config) return;
                const BoundRow* row = bound_row(*alive, widget.get());
                if (!row || !row->filled) return;
                const std::uint64_t identity = row->identity;
                const auto config = alive->config;
                config->store_cell_size(identity, width);
                const double height = config->cached_cell_size(identity, width);
                if (BoundRow* still = bound_row(*alive, widget.get()); still && std::abs(still->height - height) > row_height_tolerance) {
                    still->height = height;
                    queue_cell_resize(widget.get());
                }
            });
        },
        [weak](GtkWidget* measured) {
            const auto alive = weak.lock();
            const BoundRow* row = alive ? bound_row(*alive, measured) : nullptr;
            if (!row) return 0.0;
            return row->filled ? row->height : alive->row_estimate;
        });
}

void on_setup(const std::weak_ptr<ListState>& weak, bool reorderable, GtkListItem* item) {
    GtkWidget* cell = cell::new_cell();
    gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
    if (reorderable) add_row_drag_source(weak, cell);
    install_cell_layout(weak, cell);
    gtk_list_item_set_child(item, cell);
}

void on_bind(const std::weak_ptr<ListState>& weak, GtkListItem* item) {
    if (const auto state = weak.lock(); state && state->binds_held) {
        if (state->held_items.insert(item).second) state->held_binds.push_back(item);
        return;
    }
    run_or_defer([weak, item = WeakRef<GtkListItem>(item)] {
        const auto state = weak.lock();
        const auto alive = item.get();
        if (state && alive) bind_item(state, alive.get(), true);
    });
}

// The size the tree measured for a row the cell no longer shows goes, unless
// the cell shows that row again, and its content with it unless another
// cell shows the row.
void forget_unbound_row(const std::shared_ptr<ListState>& state, const BoundRow& row) {
    if (auto config = state->config; config && config->forget_cell_size && row.filled)
        run_or_defer([config, identity = row.identity] { config->forget_cell_size(identity); });
    release_content_unless_shown(state, {row.identity});
}

void finish_unbind(const std::shared_ptr<ListState>& state, GtkWidget* cell) {
    const auto found = state->unbound.find(cell);
    if (found == state->unbound.end()) return;
    const BoundRow row = found->second.row;
    state->unbound.erase(found);
    forget_unbound_row(state, row);
}

// The cell's row is let go of when no bind follows within this turn of the
// main loop.
void on_unbind(const std::weak_ptr<ListState>& weak, GtkListItem* item) {
    const auto state = weak.lock();
    GtkWidget* cell = gtk_list_item_get_child(item);
    if (!state || !cell) return;
    const auto found = state->bound.find(cell);
    if (found == state->bound.end()) return;
    finish_unbind(state, cell);
    state->unbound.emplace(cell, UnboundRow{found->second, gtk_list_item_get_position(item)});
    state->bound.erase(found);
    forget_row_position(cell);
    defer_idle([weak, cell = WeakRef<GtkWidget>(cell)] {
        const auto alive = weak.lock();
        if (const auto widget = cell.get(); alive && widget) finish_unbind(alive, widget.get());
    });
}

// A cell that goes takes its content along unless another cell shows it.
void on_teardown(const std::weak_ptr<ListState>& weak, GtkListItem* item) {
    const auto state = weak.lock();
    GtkWidget* cell = gtk_list_item_get_child(item);
    if (!state) return;
    state->held_items.erase(item);
    if (!cell) return;
    finish_unbind(state, cell);
    state->bound.erase(cell);
    forget_row_position(cell);
    const auto last = state->last_identity.find(cell);
    if (last == state->last_identity.end()) return;
    const std::uint64_t identity = last->second;
    state->last_identity.erase(last);
    release_content_unless_shown(state, {identity});
}

void on_selected(const std::weak_ptr<ListState>& weak) {
    const auto state = weak.lock();
    if (!state || state->selection_muted || !state->selection) return;
    const guint position = gtk_single_selection_get_selected(state->selection);
    const auto config = state->config;
    const bool refused = position != GTK_INVALID_LIST_POSITION && config &&
                         ((config->is_section_header && config->is_section_header(position)) ||
                          (config->is_decoration && config->is_decoration(position)));
    if (refused) {
        defer_idle([weak] {
            const auto alive = weak.lock();
            if (!alive || !alive->selection) return;
            const guint count = g_list_model_get_n_items(G_LIST_MODEL(alive->model.get()));
            alive->selection_muted = true;
            gtk_single_selection_set_selected(alive->selection,
                                              alive->stored_selection < count ? alive->stored_selection
                                                                              : GTK_INVALID_LIST_POSITION);
            alive->selection_muted = false;
        });
        return;
    }
    state->stored_selection = position;
    const std::int64_t reported = position == GTK_INVALID_LIST_POSITION ? -1 : static_cast<std::int64_t>(position);
    deliver_event(state->node_key, ev::Selected{reported});
}

void stop_following_paints(const std::weak_ptr<ListState>& weak) {
    const auto state = weak.lock();
    if (!state || !state->frame_clock) return;
    g_signal_handler_disconnect(state->frame_clock, state->after_paint);
    g_signal_handler_disconnect(state->frame_clock, state->before_paint);
    state->frame_clock = nullptr;
    state->after_paint = 0;
    state->before_paint = 0;
}

void follow_paints(const std::weak_ptr<ListState>& weak, GtkWidget* view) {
    const auto state = weak.lock();
    if (!state) return;
    stop_following_paints(weak);
    state->frame_clock = gtk_widget_get_frame_clock(view);
    // Rows changed by the input this frame handled are spliced before it lays out.
    state->before_paint = connect<void(GdkFrameClock*)>(state->frame_clock, "before-paint", [weak](GdkFrameClock*) {
        if (const auto alive = weak.lock()) apply_pending_deltas(alive);
    });
    state->after_paint = connect<void(GdkFrameClock*)>(state->frame_clock, "after-paint", [weak](GdkFrameClock*) {
        const auto alive = weak.lock();
        if (!alive || alive->splice_scheduled) return;
        fill_near_rows(alive);
        report_visible_rows(*alive);
        update_pinned_header(alive);
    });
}

GtkListItemFactory* new_factory(const std::weak_ptr<ListState>& weak, bool reorderable) {
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "setup", [weak, reorderable](GtkListItemFactory*, GtkListItem* item) { on_setup(weak, reorderable, item); });
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "bind", [weak](GtkListItemFactory*, GtkListItem* item) { on_bind(weak, item); });
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "unbind", [weak](GtkListItemFactory*, GtkListItem* item) { on_unbind(weak, item); });
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "teardown", [weak](GtkListItemFactory*, GtkListItem* item) { on_teardown(weak, item); });
    return factory;
}

// Content of rows the cell showed before stays out of sight until the cell
// is filled for its new row.
void show_content(GtkWidget* cell, bool shown) {
    for (GtkWidget* child = gtk_widget_get_first_child(cell); child; child = gtk_widget_get_next_sibling(child))
        gtk_widget_set_child_visible(child, shown);
}

// Before the first paint no row is known to be visible. The first rows are
// near then, as many as fit the tallest page the list can have, and never
// more than these.
constexpr std::uint64_t first_paint_rows = 32;

// The most of the list one page can show before it was painted: the taller
// of its window and the tallest screen (a page laid out before the window
// took its final size may be shorter); none before it has a window. Each
// screen's size is known without asking the display server.
std::optional<double> tallest_page(const ListState& state) {
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(state.list_view));
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!surface) return std::nullopt;
    double tallest = gdk_surface_get_height(surface);
    GListModel* monitors = gdk_display_get_monitors(gdk_surface_get_display(surface));
    for (guint n = 0; n < g_list_model_get_n_items(monitors); ++n) {
        const GObjectPtr<GdkMonitor> monitor =
            GObjectPtr<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, n)));
        GdkRectangle screen{};
        gdk_monitor_get_geometry(monitor.get(), &screen);
        tallest = std::max(tallest, static_cast<double>(screen.height));
    }
    return tallest > 0 ? std::optional(tallest) : std::nullopt;
}

// How far down the bound rows above `position` reach: the height of each
// built one, the estimate of the others.
double bound_height_above(const ListState& state, std::uint64_t position) {
    double above = 0;
    for (const auto& [cell, row] : state.bound) {
        const auto at = bound_position(row);
        if (at && *at < position) above += row.filled && row.height > 0 ? row.height : state.row_estimate;
    }
    return above;
}

bool within_first_paint(const ListState& state, std::uint64_t position, std::uint64_t pages) {
    if (position >= first_paint_rows * pages) return false;
    const auto page = tallest_page(state);
    return !page || bound_height_above(state, position) < *page * static_cast<double>(pages);
}

// Rows within a page of the visible ones are near.
bool within(const ListState& state, std::uint64_t position, std::uint64_t pages) {
    if (!state.visible) return within_first_paint(state, position, pages);
    const auto [first, last] = *state.visible;
    const std::uint64_t margin = (last - first + 1) * pages;
    return position + margin >= first && position <= last + margin;
}

bool is_near(const ListState& state, std::uint64_t position) { return within(state, position, 1); }
bool is_far(const ListState& state, std::uint64_t position) { return !within(state, position, 2); }
// Before the first paint the first page counts as shown.
bool is_shown(const ListState& state, std::uint64_t position) {
    return state.visible ? within(state, position, 0) : within_first_paint(state, position, 1);
}

void fill_row(const std::shared_ptr<ListState>& state, GtkWidget* cell, std::uint64_t position) {
    const auto config = state->config;
    BoundRow* row = bound_row(*state, cell);
    if (!row || !config) return;
    const std::uint64_t identity = row->identity;
    row->filled = true;
    // The content moves here from any cell GTK unbound that showed it: that
    // cell shows it no more, and is filled again if GTK binds it to the row
    // before its unbind is finished (a row moved away and back at once).
    for (auto& [other, unbound] : state->unbound)
        if (other != cell && unbound.row.identity == identity) unbound.row.filled = false;
    config->build_cell(position, cell_handle(cell));
    name_row_after_content(cell);
    show_content(cell, true);
    if (BoundRow* built = bound_row(*state, cell)) built->height = config->cached_cell_size(identity, 0);
    gtk_widget_queue_resize(cell);
}

// A filled cell whose row moved to another position: the content learns its
// new position, and the cell is laid out again only when its height changed.
void follow_moved_row(const std::shared_ptr<ListState>& state, GtkWidget* cell, std::uint64_t position) {
    const auto config = state->config;
    BoundRow* row = bound_row(*state, cell);
    if (!row || !config) return;
    const std::uint64_t identity = row->identity;
    config->build_cell(position, cell_handle(cell));
    BoundRow* built = bound_row(*state, cell);
    if (!built) return;
    const double height = config->cached_cell_size(identity, 0);
    if (std::abs(built->height - height) <= row_height_tolerance) return;
    built->height = height;
    gtk_widget_queue_resize(cell);
}

void empty_row(const std::shared_ptr<ListState>& state, GtkWidget* cell, BoundRow& row) {
    row.filled = false;
    row.height = 0;
    show_content(cell, false);
    gtk_widget_queue_resize(cell);
    if (const auto config = state->config; config && config->forget_cell_size) config->forget_cell_size(row.identity);
    release_content_unless_shown(state, {row.identity});
}

// A cell GTK unbound may be bound again to its row and show its content.
bool content_shown(const ListState& state, std::uint64_t identity) {
    const auto shows = [&](const BoundRow& row) { return row.filled && row.identity == identity; };
    return std::ranges::any_of(state.bound, [&](const auto& entry) { return shows(entry.second); }) ||
           std::ranges::any_of(state.unbound, [&](const auto& entry) { return shows(entry.second.row); });
}

} // namespace

std::shared_ptr<ListState> list_state_for(GtkWidget* outer) {
    if (outer == nullptr) return nullptr;
    const auto found = detail::toolkit_state().lists.get(outer);
    return found ? *found : nullptr;
}

std::weak_ptr<ListState> weak_state_of(GtkWidget* outer) { return list_state_for(outer); }

bool is_list_view(GtkWidget* outer) { return detail::toolkit_state().lists.contains(outer); }

void release_content_unless_shown(const std::shared_ptr<ListState>& state, const std::vector<std::uint64_t>& identities) {
    if (identities.empty()) return;
    const bool scheduled = !state->content_to_release.empty();
    state->content_to_release.insert(state->content_to_release.end(), identities.begin(), identities.end());
    if (scheduled) return;
    defer_idle([weak = std::weak_ptr(state)] {
        const auto alive = weak.lock();
        if (!alive) return;
        const auto released = std::exchange(alive->content_to_release, {});
        const auto config = alive->config;
        if (!config || !config->release_cell) return;
        for (const std::uint64_t identity : std::unordered_set<std::uint64_t>(released.begin(), released.end()))
            if (!content_shown(*alive, identity)) config->release_cell(identity);
    });
}

std::optional<std::uint32_t> bound_position(const BoundRow& row) {
    const auto item = row.item.get();
    if (!item) return std::nullopt;
    const guint position = gtk_list_item_get_position(item.get());
    if (position == GTK_INVALID_LIST_POSITION) return std::nullopt;
    return position;
}

// Under GTK's row widget around the cell: the cell is also the widget of its
// row's node, whose teardown clears every store while GTK keeps the cell
// bound.
void store_row_position(GtkWidget* cell, std::uint32_t position) {
    if (GtkWidget* row = gtk_widget_get_parent(cell)) detail::toolkit_state().list_item_positions.insert(row, position);
}

void forget_row_position(GtkWidget* cell) {
    if (GtkWidget* row = gtk_widget_get_parent(cell)) detail::toolkit_state().list_item_positions.remove(row);
}

std::optional<std::uint32_t> stored_row_position(GtkWidget* cell) {
    GtkWidget* row = gtk_widget_get_parent(cell);
    return row ? detail::toolkit_state().list_item_positions.get(row) : std::nullopt;
}

std::vector<std::pair<GtkWidget*, std::uint32_t>> bound_in_order(const ListState& state) {
    std::vector<std::pair<GtkWidget*, std::uint32_t>> rows;
    for (const auto& [cell, row] : state.bound) {
        if (const auto position = bound_position(row)) rows.emplace_back(cell, *position);
    }
    std::ranges::sort(rows, {}, &std::pair<GtkWidget*, std::uint32_t>::second);
    return rows;
}

// The keyboard lands on the selected row where GTK shows one; else GTK
// hands it to the row that had it last. Where no row had it yet, GTK keeps
// it on the list itself, where Enter opens nothing: the first row takes it.
bool focus_list(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    if (!state) return false;
    const guint selected = state->selection ? gtk_single_selection_get_selected(state->selection) : GTK_INVALID_LIST_POSITION;
    const auto rows = bound_in_order(*state);
    for (const auto& [cell, position] : rows)
        if (position == selected && gtk_widget_grab_focus(gtk_widget_get_parent(cell))) return true;
    GtkWidget* view = GTK_WIDGET(state->list_view);
    gtk_widget_grab_focus(view);
    GtkRoot* root = gtk_widget_get_root(view);
    if (root != nullptr && gtk_root_get_focus(root) == view && !rows.empty())
        gtk_widget_grab_focus(gtk_widget_get_parent(rows.front().first));
    return true;
}

void bind_item(const std::shared_ptr<ListState>& state, GtkListItem* item, bool resize) {
    GtkWidget* cell = gtk_list_item_get_child(item);
    const guint position = gtk_list_item_get_position(item);
    const auto config = state->config;
    if (cell == nullptr || position == GTK_INVALID_LIST_POSITION || !config) return;
    store_row_position(cell, position);
    const std::uint64_t identity = config->entry_key(position);
    set_item_flags(item, *config, position);
    // What the cell showed: the row GTK just unbound, or the one still bound.
    std::optional<BoundRow> shown;
    if (const auto unbound = state->unbound.find(cell); unbound != state->unbound.end()) {
        const UnboundRow before = unbound->second;
        state->unbound.erase(unbound);
        if (before.row.identity == identity && before.row.filled) {
            state->bound[cell] = BoundRow{WeakRef<GtkListItem>(item), identity, before.row.height, true};
            if (before.position != position) follow_moved_row(state, cell, position);
            return;
        }
        forget_unbound_row(state, before.row);
        shown = before.row;
    } else if (const BoundRow* still = bound_row(*state, cell)) {
        // Pointed elsewhere without an unbind, as a reload's rebind does:
        // the row it showed goes unless a cell shows it by then.
        shown = *still;
        release_content_unless_shown(state, {still->identity});
    }
    // A cell without content is as tall as the estimate: one that had none
    // before keeps its size.
    const bool had_content = !shown || shown->filled;
    state->bound[cell] = BoundRow{WeakRef<GtkListItem>(item), identity, 0, false};
    state->last_identity[cell] = identity;
    // Rows near the shown ones but out of sight are filled after the next
    // paint, a few per turn, so a splice that moves many rows builds only
    // what is seen.
    if (is_shown(*state, position)) fill_row(state, cell, position);
    else show_content(cell, false);
    if (resize && had_content) gtk_widget_queue_resize(cell);
}

void bind_held_cells(const std::shared_ptr<ListState>& state) {
    std::vector<WeakRef<GtkListItem>> held;
    for (GtkListItem* item : std::exchange(state->held_binds, {}))
        if (state->held_items.contains(item)) held.emplace_back(item);
    state->held_items.clear();
    run_or_defer([weak = std::weak_ptr(state), held = std::move(held)] {
        const auto alive = weak.lock();
        if (!alive) return;
        for (const auto& item : held)
            if (const auto bound = item.get()) bind_item(alive, bound.get(), true);
    });
}

namespace {

// Near rows out of sight get content in turns of their own, nearest first,
// each turn building for about this long.
constexpr auto near_fill_budget = std::chrono::milliseconds(4);

std::uint64_t distance_from_shown(const ListState& state, std::uint64_t position) {
    if (!state.visible) return position;
    const auto [first, last] = *state.visible;
    return position < first ? first - position : position > last ? position - last : 0;
}

void fill_near_rows_aside(const std::shared_ptr<ListState>& state) {
    if (std::exchange(state->near_fill_scheduled, true)) return;
    defer_idle([weak = std::weak_ptr(state)] {
        const auto alive = weak.lock();
        if (!alive) return;
        alive->near_fill_scheduled = false;
        if (alive->splice_scheduled) return;  // the paint after the splice asks again
        run_or_defer([weak] {
            const auto list = weak.lock();
            if (!list || !list->config) return;
            std::vector<std::pair<GtkWidget*, std::uint32_t>> unfilled;
            for (const auto& [cell, position] : bound_in_order(*list))
                if (!list->bound.at(cell).filled && is_near(*list, position)) unfilled.emplace_back(cell, position);
            std::ranges::stable_sort(unfilled, {}, [&](const auto& entry) { return distance_from_shown(*list, entry.second); });
            const auto until = std::chrono::steady_clock::now() + near_fill_budget;
            for (const auto& [cell, position] : unfilled) {
                if (std::chrono::steady_clock::now() >= until) {
                    fill_near_rows_aside(list);
                    return;
                }
                if (const BoundRow* row = bound_row(*list, cell); row && !row->filled) fill_row(list, cell, position);
            }
        });
    });
}

} // namespace

void fill_near_rows(const std::shared_ptr<ListState>& state) {
    state->visible = visible_rows(*state);
    if (!state->visible || !state->config) return;
    std::vector<std::pair<GtkWidget*, std::uint32_t>> to_fill, to_empty;
    bool near_unfilled = false;
    for (const auto& [cell, position] : bound_in_order(*state)) {
        const bool filled = state->bound.at(cell).filled;
        if (!filled && is_shown(*state, position)) to_fill.emplace_back(cell, position);
        else if (!filled && is_near(*state, position)) near_unfilled = true;
        else if (filled && is_far(*state, position)) to_empty.emplace_back(cell, position);
    }
    if (near_unfilled) fill_near_rows_aside(state);
    if (to_fill.empty() && to_empty.empty()) return;
    run_or_defer([weak = std::weak_ptr(state), to_fill = std::move(to_fill), to_empty = std::move(to_empty)] {
        const auto alive = weak.lock();
        if (!alive) return;
        for (const auto& [cell, position] : to_empty) {
            if (BoundRow* row = bound_row(*alive, cell); row && row->filled) empty_row(alive, cell, *row);
        }
        for (const auto& [cell, position] : to_fill) {
            const BoundRow* row = bound_row(*alive, cell);
            if (row && !row->filled && bound_position(*row) == position) fill_row(alive, cell, position);
        }
    });
}

GtkWidget* new_list_view(const ListProps& props, std::uint64_t node_key) {
    auto state = std::make_shared<ListState>();
    state->node_key = node_key;
    state->model = GObjectPtr<KuvRowCount>::adopt(new_row_count_model());
    const auto row_height = props.fixed_row_height();
    state->uniform_rows = row_height.has_value() && !props.sectioned;
    state->row_estimate = row_height ? std::max(1.0, *row_height) : automatic_row_estimate;
    const std::weak_ptr<ListState> weak = state;

    GtkSelectionModel* selection_model = nullptr;
    GListModel* model = G_LIST_MODEL(g_object_ref(state->model.get()));
    if (props.selectable) {
        GtkSingleSelection* single = gtk_single_selection_new(model);
        gtk_single_selection_set_autoselect(single, FALSE);
        gtk_single_selection_set_can_unselect(single, TRUE);
        connect<void(GObject*, GParamSpec*)>(single, "notify::selected",
                                             [weak](GObject*, GParamSpec*) { on_selected(weak); });
        state->selection = single;
        selection_model = GTK_SELECTION_MODEL(single);
    } else {
        selection_model = GTK_SELECTION_MODEL(gtk_no_selection_new(model));
    }
    GtkWidget* view = gtk_list_view_new(selection_model, new_factory(weak, props.reorderable));
    if (props.reorderable) add_row_drop_target(weak, view);
    add_row_swipe(weak, view);
    state->list_view = GTK_LIST_VIEW(view);
    leave_on_tab(view);
    add_row_keys(weak, view);
    detail::install_display_css();
    gtk_widget_add_css_class(view, "kuv-list");
    gtk_list_view_set_single_click_activate(GTK_LIST_VIEW(view), FALSE);
    connect<void(GtkListView*, guint)>(view, "activate", [node_key](GtkListView* activated, guint position) {
        input::note_modifiers_of_current_event(GTK_WIDGET(activated));
        deliver_event(node_key, ev::RowActivated{position});
    });
    if (props.shows_separators()) gtk_widget_add_css_class(view, "kuv-separators");
    connect<void(GtkWidget*)>(view, "realize", [weak](GtkWidget* realized) {
        follow_paints(weak, realized);
        land_on_selected_row(realized);
    });
    connect<void(GtkWidget*)>(view, "unrealize", [weak](GtkWidget*) { stop_following_paints(weak); });

    GtkWidget* scrolled = new_rows_scroller(view);
    gtk_widget_set_vexpand(scrolled, TRUE);
    state->scrolled = GTK_SCROLLED_WINDOW(scrolled);
    follow_user_scrolling(state);
    GtkWidget* outer = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(outer), scrolled);
    if (props.sectioned) add_pinned_header(state, outer);
    add_empty_view(state, outer);
    // Scrolling shows other rows: they are reported after the next paint.
    connect<void(GtkAdjustment*)>(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), "value-changed",
                                  [weak](GtkAdjustment*) {
                                      if (const auto alive = weak.lock()) alive->report_pending = true;
                                  });
    detail::toolkit_state().lists.insert(outer, std::move(state));
    return outer;
}

void configure_list(GtkWidget* outer, std::shared_ptr<const NativeListConfig> config) {
    const auto state = list_state_for(outer);
    if (!state) return;
    state->config = std::move(config);
    forget_pinned_header(*state);
    forget_empty_view(*state);
    state->report_pending = true;
    state->reload = Reload::EveryCell;
    queue_list_deltas(outer, std::nullopt);
}

void row_height_changed(GtkWidget* outer, std::uint64_t identity, double height) {
    const auto state = list_state_for(outer);
    if (!state) return;
    for (auto& [cell, row] : state->bound) {
        if (row.identity != identity) continue;
        row.height = height;
        queue_cell_resize(cell);
    }
}

bool select_in_list(GtkWidget* outer, std::optional<std::uint64_t> position, bool reveal, bool animated) {
    const auto state = list_state_for(outer);
    if (!state) return false;
    if (state->selection) {
        const guint chosen = position && *position < GTK_INVALID_LIST_POSITION ? static_cast<guint>(*position)
                                                                                 : GTK_INVALID_LIST_POSITION;
        if (state->splice_scheduled) {
            state->stored_selection = chosen;
            state->selection_after_splice = true;
        } else {
            state->selection_muted = true;
            gtk_single_selection_set_selected(state->selection, chosen);
            state->stored_selection = gtk_single_selection_get_selected(state->selection);
            state->selection_muted = false;
        }
    }
    if (reveal && position) scroll_to_row(outer, position, RowAlignment::Nearest, animated);
    return true;
}

std::optional<ListSnapshot> list_snapshot(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    if (!state) return std::nullopt;
    ListSnapshot snapshot;
    snapshot.rows = g_list_model_get_n_items(G_LIST_MODEL(state->model.get()));
    for (const auto& [cell, position] : bound_in_order(*state)) snapshot.bound.push_back({position, cell});
    if (state->selection) {
        const guint selected = gtk_single_selection_get_selected(state->selection);
        if (selected != GTK_INVALID_LIST_POSITION) snapshot.selected = selected;
    }
    snapshot.splice_pending = state->splice_scheduled;
    snapshot.splices = state->splice_generation;
    return snapshot;
}

GtkListView* list_view_of(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    return state ? state->list_view : nullptr;
}

GtkScrolledWindow* scrolled_window_of(GtkWidget* outer) {
    const auto state = list_state_for(outer);
    return state ? state->scrolled : nullptr;
}

} // namespace kuv::gtk::lists
