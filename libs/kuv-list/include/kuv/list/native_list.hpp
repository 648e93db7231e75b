// The native list's side of a list driver: a fixed record of callbacks
// through which the native list of a configured node counts and identifies
// its display entries, builds and rebinds cells, keeps per-cell sizes,
// reports what it shows and runs the row guards. Every entry works in
// display positions and reaches the driver in row indices, so section
// headers, spacers, the header, the footer and the empty view never reach
// the List piece as rows; the empty view is built apart from the rows. Each entry holds the driver (and the display index
// when there is one), so both outlive a reconfiguration until the native
// list drops the old record. An empty function is an absent entry.
#pragma once

#include <kuv/core/tree_types.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/list/list_rows.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kuv {

// A bound cell is named by the identity it was built for (`entry_key`).
using CellKey = std::uint64_t;

struct NativeListConfig {
    std::function<std::uint64_t()> count;
    std::function<std::uint64_t(std::uint64_t position)> entry_key;
    std::function<void(std::uint64_t position, NativeHandle cell)> build_cell;
    // The same builder, which also hands the measured size back to the tree.
    std::function<void(std::uint64_t position, NativeHandle cell)> build_cell_sized;
    std::function<void(CellKey cell)> forget_cell_size;
    // Runs at once when the tree is free, otherwise after the current use.
    std::function<void(CellKey cell)> release_cell;
    std::function<void(CellKey cell, double size)> store_cell_size;
    // 0 when the tree has none.
    std::function<double(CellKey cell, double size)> cached_cell_size;

    // With the driver's report-visible-range flag; the reports reach the List
    // piece as `ev::VisibleRangeChanged` (the report's form in its first
    // word), a refresh request as `ev::ListReloaded`.
    std::function<void(std::uint64_t position, std::uint64_t second, double real)> report_anchor;
    std::function<void(std::uint64_t first, std::uint64_t last, double real)> report_visible_range;
    // With the driver's report-refresh flag.
    std::function<void()> request_refresh;

    // With a display index that has decorations, or sections.
    std::function<bool(std::uint64_t position)> is_decoration;
    std::function<bool(std::uint64_t position)> is_section_header;
    // With sections: the header position of the section a position is in
    // (none before the first header), and a copy of that header built into
    // a cell apart from the list's rows, under a key of its own (returned)
    // whose element identifiers stay parked, so only the row is found.
    std::function<std::optional<std::uint64_t>(std::uint64_t position)> header_above;
    std::function<CellKey(std::uint64_t header_position, NativeHandle cell)> build_pinned_header;

    // With the driver's empty builder: the view that stands in for rows while
    // the list has none, built into a cell beside the list rather than as a
    // row of it, so it reads as a message and the list as empty. Answers the
    // cell's key, the same for every build.
    std::function<CellKey(NativeHandle cell)> build_empty_view;

    // With the driver's reorder pair: a display position, or -1.
    std::function<std::int64_t(std::uint64_t from, std::uint64_t proposed)> reorder_target;
    std::function<void(std::uint64_t from, std::uint64_t to)> reorder_move;
    // With the driver's delete pair, in an unsectioned list only.
    std::function<bool(std::uint64_t position)> can_delete;
    std::function<void(std::uint64_t position)> delete_row;
    // With the driver's swipe pair.
    std::function<std::vector<SwipeAction>(std::uint64_t position, SwipeEdge edge)> swipe_offer;
    std::function<void(std::uint64_t position, SwipeEdge edge, std::uint64_t action)> swipe_press;
};

} // namespace kuv
