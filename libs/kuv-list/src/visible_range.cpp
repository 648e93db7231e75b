/*
 * Turns the display positions a list shows into half-open row ranges and posts an event when a
 * report differs from the last one. Both report functions convert positions through the display
 * index, or clamp them to the row count without one, and pass the result to store_and_post. The
 * caller's state keeps the last report between calls.
 */
#include "list_private.hpp"

#include <kuv/core/pump.hpp>

#include <algorithm>
#include <bit>
#include <limits>

namespace kuv::detail {

namespace {

// One past `position`, without wrapping.
std::uint64_t after(std::uint64_t position) {
    return position == std::numeric_limits<std::uint64_t>::max() ? position : position + 1;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void store_and_post(NodeId list, VisibleRange& state, VisibleRange next) {
    next.end = std::max(next.end, next.start);
    // Stored even when nothing is posted, so later reports compare with the latest one.
    const VisibleRange previous = std::exchange(state, next);
    if (previous.mode != VisibleReport::NothingYet && previous.start == next.start && previous.end == next.end) {
        const bool same_range = previous.mode == VisibleReport::Range && next.mode == VisibleReport::Range &&
                                same_bits(previous.real, next.real) && previous.count == next.count;
        const bool same_anchor = previous.mode == VisibleReport::SingleRow && next.mode == VisibleReport::SingleRow &&
                                 previous.count == next.count;
        if (same_range || same_anchor) return;
    }
    post_event(list, ev::VisibleRangeChanged{static_cast<std::uint64_t>(next.mode), next.real, next.start, next.end});
}

} // namespace

void report_visible_range(const ListSource& source, VisibleRange& state, std::uint64_t first, std::uint64_t last,
                          double real) {
    const std::uint64_t n = source.driver->row_count();
    last = std::max(last, first);
    VisibleRange next{VisibleReport::Range, real < 0 ? 0.0 : real, 0, 0, n};
    if (source.rows) {
        // With two decorations before the rows, positions 1 to 3 give rows_before(1) = 0 and
        // rows_before(4) = 2, so rows 0 and 1.
        next.start = source.rows->rows_before(first);
        next.end = source.rows->rows_before(after(last));
    } else {
        next.start = std::min(first, n);
        next.end = std::min(after(last), n);
    }
    store_and_post(source.list, state, next);
}

void report_anchor(const ListSource& source, VisibleRange& state, std::uint64_t position, double real) {
    const std::uint64_t n = source.driver->row_count();
    VisibleRange next{VisibleReport::SingleRow, real, 0, 0, n};
    next.start = source.rows ? source.rows->rows_before(position) : std::min(position, n);
    // An anchor past the last row gives start and end n, an empty range.
    next.end = std::min(after(next.start), n);
    store_and_post(source.list, state, next);
}

void request_refresh(NodeId list, VisibleRange& state) {
    // Makes the next report go out even if its range is unchanged.
    state.mode = VisibleReport::NothingYet;
    post_event(list, ev::ListReloaded{});
}

} // namespace kuv::detail
