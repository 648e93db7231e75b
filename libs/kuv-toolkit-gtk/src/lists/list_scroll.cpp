// What the list shows: the visible rows reported after paints, and
// scrolling until a row is in view.
#include "list_state.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::gtk::lists {
namespace {

constexpr std::uint32_t max_scroll_ticks = 240;
constexpr double animation_microseconds = 250000;

// The value that brings [y, y + height) into a page of `page` at `value`.
double aligned_value(RowAlignment alignment, double value, double page, double maximum, double y, double height) {
    double target = value;
    switch (alignment) {
    case RowAlignment::Start: target = y; break;
    case RowAlignment::Centre: target = y + height / 2 - page / 2; break;
    case RowAlignment::End: target = y + height - page; break;
    case RowAlignment::Nearest:
        if (value > y) target = y;
        else if (y + height > value + page) target = std::min(y + height - page, y);
        break;
    }
    return std::clamp(target, 0.0, std::max(maximum, 0.0));
}

struct RowScroll {
    std::weak_ptr<ListState> list;
    std::optional<std::uint64_t> row;  // none: the end
    RowAlignment alignment = RowAlignment::Nearest;
    bool animated = false;
    std::optional<double> target;
    std::optional<std::pair<gint64, double>> start;  // frame time, value
    std::uint32_t ticks = 0;
    std::uint64_t id = 0;
    bool landed = false;  // the final value is set; its layout is awaited
};

// The target value, once the row's place is known.
std::optional<double> target_of(ListState& state, const RowScroll& scroll) {
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state.scrolled);
    const double value = gtk_adjustment_get_value(vertical);
    const double page = gtk_adjustment_get_page_size(vertical);
    const double upper = gtk_adjustment_get_upper(vertical);
    const double maximum = std::max(upper - page, 0.0);
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state.model.get()));
    if (!scroll.row) return maximum;
    if (count == 0 || page <= 0) return std::nullopt;
    const auto row = static_cast<std::uint32_t>(std::min<std::uint64_t>(*scroll.row, count - 1));
    for (const RowBounds& bounds : bound_bounds(state)) {
        if (bounds.position == row)
            return aligned_value(scroll.alignment, value, page, maximum, bounds.y + value, bounds.height);
    }
    return std::nullopt;
}

// Not placed yet: jump to where the row should be, reckoned from the
// placed row nearest to it by the placed rows' own heights, and look again
// once GTK has placed the rows there. The list's height holds estimates for
// rows never laid out, which can put a far row hundreds of rows off, and
// the same jump again would land there again.
void approach(ListState& state, const RowScroll& scroll) {
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state.scrolled);
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state.model.get()));
    if (count == 0 || !scroll.row) return;
    const auto row = static_cast<double>(std::min<std::uint64_t>(*scroll.row, count - 1));
    const std::vector<RowBounds> placed = bound_bounds(state);
    double placed_height = 0;
    for (const RowBounds& bounds : placed) placed_height += bounds.height;
    if (placed_height <= 0) {
        gtk_adjustment_set_value(vertical, row * gtk_adjustment_get_upper(vertical) / count);
        return;
    }
    const auto nearest = std::ranges::min(placed, {}, [&](const RowBounds& bounds) {
        return std::abs(static_cast<double>(bounds.position) - row);
    });
    const double row_height = placed_height / static_cast<double>(placed.size());
    const double content_y = gtk_adjustment_get_value(vertical) + nearest.y;
    gtk_adjustment_set_value(vertical, content_y + (row - static_cast<double>(nearest.position)) * row_height);
}

gboolean scroll_step(RowScroll& scroll, GdkFrameClock* clock) {
    const auto state = scroll.list.lock();
    if (!state || state->scroll_id != scroll.id || ++scroll.ticks > max_scroll_ticks) return G_SOURCE_REMOVE;
    // Ticks run before the frame's layout: rows spliced in this frame still
    // stand where they stood, or nowhere, until a frame has laid them out.
    if (state->splice_scheduled || state->painted_generation != state->splice_generation) return G_SOURCE_CONTINUE;
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state->scrolled);
    // The row's place is judged once a layout has placed the rows at the
    // final value. Rows laid out on the way may place it apart from the
    // estimate, or leave it out of the rows placed: then it is looked for
    // again from there.
    if (scroll.landed) {
        const auto settled = target_of(*state, scroll);
        if (settled && std::abs(*settled - gtk_adjustment_get_value(vertical)) <= 0.5) return G_SOURCE_REMOVE;
        scroll.target = settled;
        scroll.start.reset();
        scroll.landed = false;
    }
    if (!scroll.target) {
        scroll.target = target_of(*state, scroll);
        if (!scroll.target) {
            approach(*state, scroll);
            return G_SOURCE_CONTINUE;
        }
        // A row in view already: nothing moves, and the list is not held
        // busy for the length of an animation; the next frame confirms it.
        scroll.landed = std::abs(*scroll.target - gtk_adjustment_get_value(vertical)) <= 0.5;
        if (scroll.landed) return G_SOURCE_CONTINUE;
    }
    const gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (!scroll.start) scroll.start = std::pair(now, gtk_adjustment_get_value(vertical));
    const double t = scroll.animated ? std::clamp((now - scroll.start->first) / animation_microseconds, 0.0, 1.0) : 1;
    const double eased = 1 - std::pow(1 - t, 3);
    gtk_adjustment_set_value(vertical, scroll.start->second + (*scroll.target - scroll.start->second) * eased);
    scroll.landed = t >= 1;
    return G_SOURCE_CONTINUE;
}

// GTK 4.12 brings a row of a list view into view itself, binding the rows
// on the way; before it the rows' bounds are worked out here. Flags 0 leave
// the selection and the focus alone.
using ListScrollTo = void (*)(GtkListView*, guint, unsigned, void*);
ListScrollTo toolkit_scroll_to() {
    static const auto scroll_to = reinterpret_cast<ListScrollTo>(dlsym(RTLD_DEFAULT, "gtk_list_view_scroll_to"));
    return scroll_to;
}

gboolean scroll_tick(GtkWidget*, GdkFrameClock* clock, gpointer data) noexcept {
    return process::ffi_guard(G_SOURCE_REMOVE, [&] { return scroll_step(*static_cast<RowScroll*>(data), clock); });
}

// A row scroll that ends leaves the view to no scroll.
void forget_row_scroll(gpointer data) noexcept {
    const auto* scroll = static_cast<RowScroll*>(data);
    if (const auto state = scroll->list.lock(); state && state->scroll_id == scroll->id) state->scroll_id = 0;
    delete scroll;
}

bool row_scroll_running(const std::weak_ptr<ListState>& list) {
    const auto state = list.lock();
    return state && state->scroll_id != 0;
}

// Ends the row scroll where the view stands.
void stop_row_scroll(const std::weak_ptr<ListState>& list) {
    if (const auto state = list.lock()) user_scrolled(*state);
}

} // namespace

std::vector<RowBounds> bound_bounds(const ListState& state) {
    std::vector<RowBounds> rows;
    for (const auto& [cell, position] : bound_in_order(state)) {
        GtkWidget* row = gtk_widget_get_parent(cell);
        graphene_rect_t bounds;
        if (row == nullptr || !gtk_widget_get_visible(row) || !gtk_widget_get_child_visible(row) ||
            !gtk_widget_compute_bounds(row, GTK_WIDGET(state.list_view), &bounds))
            continue;
        rows.push_back({position, bounds.origin.y, bounds.size.height});
    }
    return rows;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_rows(const ListState& state) {
    const double page = gtk_adjustment_get_page_size(gtk_scrolled_window_get_vadjustment(state.scrolled));
    if (page <= 0) return std::nullopt;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    for (const RowBounds& row : bound_bounds(state)) {
        if (row.y >= page - 0.5 || row.height <= 0 || row.y + row.height <= 0.5) continue;
        if (!range) range = std::pair(row.position, row.position);
        range->second = row.position;
    }
    return range;
}

void scroll_to_row(GtkWidget* outer, std::optional<std::uint64_t> position, RowAlignment alignment, bool animated) {
    const auto state = list_state_for(outer);
    if (!state) return;
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state->model.get()));
    if (const ListScrollTo scroll_to = toolkit_scroll_to();
        scroll_to && position && *position < count && alignment == RowAlignment::Nearest && !animated) {
        state->scroll_id = 0;  // a running scroll stops
        scroll_to(state->list_view, static_cast<guint>(*position), 0, nullptr);
        return;
    }
    thread_local std::uint64_t next_id = 0;
    auto* scroll = new RowScroll{state, position, alignment, animated, std::nullopt, std::nullopt, 0, ++next_id, false};
    state->scroll_id = scroll->id;
    gtk_widget_add_tick_callback(GTK_WIDGET(state->scrolled), &scroll_tick, scroll, &forget_row_scroll);
    if (animated)
        attach_animation_interrupt(GTK_WIDGET(state->scrolled),
                                   [weak = std::weak_ptr<ListState>(state)](GtkWidget*) { stop_row_scroll(weak); });
}

void user_scrolled(ListState& state) { state.scroll_id = 0; }

// The user's scrolling takes the view from a row scroll rather than fight
// it; a row scroll that moves the view is not the user's.
void follow_user_scrolling(const std::shared_ptr<ListState>& state) {
    const std::weak_ptr<ListState> weak = state;
    attach_scroll_tracking(GTK_WIDGET(state->scrolled), [weak] { stop_row_scroll(weak); },
                           ScrollAnimations{[weak](GtkWidget*) { return row_scroll_running(weak); },
                                            [weak](GtkWidget*) { stop_row_scroll(weak); }});
}

bool list_is_busy(GtkWidget* outer) {
    constexpr std::uint32_t report_attempts = 30;
    const auto state = list_state_for(outer);
    if (!state || !gtk_widget_get_mapped(GTK_WIDGET(state->list_view))) return false;
    // The view still moves to a row: what it shows is not final.
    if (state->scroll_id != 0) return true;
    if (!state->config || !state->config->report_visible_range) return false;
    if (state->splice_scheduled) return true;
    const bool report_due = state->report_pending && state->report_retries < report_attempts &&
                            g_list_model_get_n_items(G_LIST_MODEL(state->model.get())) > 0 &&
                            gtk_adjustment_get_page_size(gtk_scrolled_window_get_vadjustment(state->scrolled)) > 0;
    if (report_due) gtk_widget_queue_draw(GTK_WIDGET(state->list_view));
    return report_due;
}

void report_visible_rows(ListState& state) {
    if (state.splice_scheduled) return;
    state.painted_generation = state.splice_generation;
    if (!state.report_pending) return;
    const auto config = state.config;
    const guint count = g_list_model_get_n_items(G_LIST_MODEL(state.model.get()));
    if (!config || !config->report_visible_range || count == 0) {
        state.report_pending = false;
        state.report_retries = 0;
        return;
    }
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(state.scrolled);
    const double value = gtk_adjustment_get_value(vertical);
    const double page = gtk_adjustment_get_page_size(vertical);
    const double upper = gtk_adjustment_get_upper(vertical);
    if (page <= 0) {
        state.report_retries = std::min(state.report_retries + 1, std::numeric_limits<std::uint32_t>::max() - 1);
        return;
    }
    std::optional<std::uint64_t> first, last;
    if (const auto shown = visible_rows(state)) {
        first = shown->first;
        last = shown->second;
    }
    if (!first) {
        const double estimate = upper / count;
        if (!state.uniform_rows || config->is_decoration || estimate <= 0) {
            ++state.report_retries;
            return;
        }
        first = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(value, 0.0) / estimate), count - 1);
        const double end = std::ceil((value + page) / estimate) - 1;
        last = std::clamp<std::uint64_t>(end < 0 ? 0 : static_cast<std::uint64_t>(end), *first, count - 1);
    }
    state.report_pending = false;
    state.report_retries = 0;
    const double remaining = std::max(upper - value - page, 0.0);
    run_or_defer([config, first = *first, last = *last, remaining] { config->report_visible_range(first, last, remaining); });
}

} // namespace kuv::gtk::lists
