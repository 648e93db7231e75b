// The List's node handlers: what the native list reports (activation,
// selection, moves, deletes, swipe actions, the visible window) reaches the
// host's callbacks or the List's shared cells. Each is attached only when
// the part it serves is present, in a fixed order.
#include "list_state.hpp"

#include <kuv/core/node_handler.hpp>
#include <kuv/reactive/tracking.hpp>

#include <limits>

namespace kuv::detail {

namespace {

// `Selected` carries -1 for nothing: as an unsigned position it names no row.
std::optional<std::size_t> selected_row(const ListPieceState& state, std::int64_t index) {
    const auto position = static_cast<std::uint64_t>(index);
    if (index < 0 || position >= state.rows->len()) return std::nullopt;
    return static_cast<std::size_t>(position);
}

void on_selection(const std::shared_ptr<ListPieceState>& state, const Value& event) {
    const ListParts& parts = state->parts;
    if (const auto* many = event.get<ev::SelectedMany>()) {
        if (!parts.on_select_many) return;
        std::vector<std::size_t> rows;
        const std::size_t count = state->rows->len();
        for (const std::uint64_t position : many->positions)
            if (position < count) rows.push_back(position);
        parts.on_select_many(rows);
    } else if (const auto* single = event.get<ev::Selected>()) {
        const auto row = selected_row(*state, single->index);
        if (parts.on_select && row) parts.on_select(*row);
        if (parts.on_select_many) {
            parts.on_select_many(row ? std::vector<std::size_t>{*row} : std::vector<std::size_t>{});
        } else if (!row && parts.selection) {
            // The host hears no unselect and keeps its rows: the native
            // list, which shows none now, is given them again.
            state->pushed_selection.reset();
            push_host_selection(state);
        }
    }
}

void on_bound_selection(const std::shared_ptr<ListPieceState>& state, const Value& event) {
    std::optional<std::size_t> row;
    if (const auto* single = event.get<ev::Selected>()) {
        row = selected_row(*state, single->index);
    } else if (const auto* many = event.get<ev::SelectedMany>()) {
        if (!many->positions.empty() && many->positions.front() < state->rows->len()) row = many->positions.front();
    } else {
        return;
    }
    const auto& binding = *state->parts.selection_binding;
    state->pending_selection = row ? binding.select_row(*row) : std::nullopt;
    binding.changed();
    // The user took the selection off its row (space, or Control with a
    // click): the list shows again what the binding holds after hearing it.
    if (!row) apply_bound_selection(state);
}

void on_swipe(const std::shared_ptr<ListPieceState>& state, const ev::SwipeAction& swipe) {
    const auto& side = swipe.edge == 0 ? state->parts.leading_swipe : state->parts.trailing_swipe;
    if (!side) return;
    const std::vector<SwipeItem> offer = side(swipe.position);
    if (swipe.action < offer.size() && offer[swipe.action].action) offer[swipe.action].action();
}

void on_visible_window(const std::shared_ptr<ListPieceState>& state, const ev::VisibleRangeChanged& range) {
    ListPieceState& list = *state;
    if (list.parts.visible_range) emit_write_if_changed(*list.parts.visible_range, std::pair(range.first, range.end));
    if (range.distance_present != 1) return;
    const double distance = range.distance_to_end;
    if (list.parts.stick_to_end && !(distance > *list.parts.stick_to_end)) {
        list.auto_scrolling = false;
        list.distance_to_end = distance;
    } else if (!list.auto_scrolling) {
        // While the List scrolls itself to the end, the reports on the way keep the earlier value.
        list.distance_to_end = distance;
    }
    if (const auto& end = list.parts.end_reached) {
        if (distance > end->threshold) {
            list.end_armed = true;
        } else if (list.rows->len() > 0 && list.end_armed) {
            list.end_armed = false;
            end->on_end_reached(distance);
        }
    }
}

void attach_list_handler(const std::shared_ptr<ListPieceState>& state, void (*handle)(const std::shared_ptr<ListPieceState>&, const Value&)) {
    attach_node_handler(state->node, [state, handle](const Value& event) { handle(state, event); });
}

} // namespace

void attach_list_handlers(const std::shared_ptr<ListPieceState>& state) {
    const ListParts& parts = state->parts;
    if (parts.on_activate) {
        attach_list_handler(state, [](const std::shared_ptr<ListPieceState>& list, const Value& event) {
            const auto* activated = event.get<ev::RowActivated>();
            if (activated && activated->position < list->rows->len()) list->parts.on_activate(activated->position);
        });
    }
    if (parts.on_select || parts.on_select_many) attach_list_handler(state, on_selection);
    if (parts.selection_binding) attach_list_handler(state, on_bound_selection);
    if (parts.reorder) {
        attach_list_handler(state, [](const std::shared_ptr<ListPieceState>& list, const Value& event) {
            if (const auto* moved = event.get<ev::RowMoved>()) list->parts.reorder->notify_moved(moved->from, moved->to);
        });
    }
    if (parts.delete_action) {
        attach_list_handler(state, [](const std::shared_ptr<ListPieceState>& list, const Value& event) {
            if (const auto* deleted = event.get<ev::RowDeleteRequested>())
                (*list->parts.delete_action->on_delete)(deleted->position);
        });
    }
    if (parts.leading_swipe || parts.trailing_swipe) {
        attach_list_handler(state, [](const std::shared_ptr<ListPieceState>& list, const Value& event) {
            if (const auto* swipe = event.get<ev::SwipeAction>()) on_swipe(list, *swipe);
        });
    }
    if (parts.visible_range || parts.stick_to_end || parts.end_reached) {
        attach_list_handler(state, [](const std::shared_ptr<ListPieceState>& list, const Value& event) {
            if (event.get<ev::ListReloaded>()) {
                list->auto_scrolling = false;
                list->distance_to_end = std::numeric_limits<double>::infinity();
            } else if (const auto* range = event.get<ev::VisibleRangeChanged>()) {
                on_visible_window(list, *range);
            }
        });
    }
}

} // namespace kuv::detail
