/*
 * Runs a list's delete, reorder and swipe callbacks for a caller that names rows by index, and
 * returns a refusal as text. Each operation checks the driver, the optional capability and the
 * bounds before it calls a callback, unless a registered reorder hook takes over. Deletion and the
 * driver's reorder path end with a reload.
 */
#include "list_private.hpp"

#include <kuv/list/tree_ops.hpp>

#include <algorithm>
#include <fmt/format.h>

namespace kuv {

namespace {

constexpr std::string_view no_list = "no list at this node";
constexpr std::string_view out_of_bounds = "row index out of bounds";

} // namespace

RowResult list_delete_row(NodeId list, std::uint64_t row) {
    const auto driver = tree::list_driver(list);
    if (!driver) return std::unexpected(std::string(no_list));
    if (!driver->deletion) return std::unexpected(std::string("list is not deletable"));
    if (row >= driver->row_count()) return std::unexpected(std::string(out_of_bounds));
    if (!driver->deletion->guard(row)) return std::unexpected(std::string("delete denied by the guard"));
    driver->deletion->handler(row);
    tree::list_reload(list);
    return {};
}

std::expected<std::uint64_t, std::string> list_reorder_row(NodeId list, std::uint64_t from, std::uint64_t to) {
    // A hook replaces everything below: bounds, section clamp and reload are left to it.
    if (const auto hook = detail::reorder_hook_of(list)) return (*hook)(from, to);
    const auto driver = tree::list_driver(list);
    if (!driver) return std::unexpected(std::string(no_list));
    if (!driver->reorder) return std::unexpected(std::string("list is not reorderable"));
    const std::uint64_t n = driver->row_count();
    // An empty list fails here too, which keeps n - 1 below from wrapping.
    if (from >= n || to >= n) return std::unexpected(std::string(out_of_bounds));

    std::optional<SectionRange> range;
    if (const auto rows = list_registry::get(list)) {
        if (const auto position = rows->display_position(from)) {
            range = rows->section_range(*position);
            if (range) {
                // Clamps in display positions, then subtracts the offset to get a row. With a
                // section at positions 4 to 6 and offset 2, a target at position 1 becomes 4, so
                // row 2.
                const std::uint64_t target = rows->display_position(to).value_or(range->last);
                to = detail::clamp_into_section(target, *range) - range->offset;
            }
        }
    }
    const std::int64_t answer = driver->reorder->target(from, to);
    if (answer < 0) return std::unexpected(std::string("reorder denied by the guard"));
    const std::uint64_t landed = std::min(static_cast<std::uint64_t>(answer), n - 1);
    // The guard may answer with another row than the one proposed, so its answer is checked again:
    // row 1 with offset 2 is position 3, outside 4 to 6.
    if (range && (landed + range->offset < range->first || landed + range->offset > range->last))
        return std::unexpected(std::string("reorder would leave the row's section"));
    if (landed != from) driver->reorder->move(from, landed);
    tree::list_reload(list);
    return landed;
}

std::expected<std::string, std::string> list_press_swipe_action(NodeId list, std::uint64_t row, SwipeEdge edge,
                                                                std::uint64_t action,
                                                                std::optional<std::string_view> expected_id) {
    const auto driver = tree::list_driver(list);
    if (!driver) return std::unexpected(std::string(no_list));
    if (!driver->swipe) return std::unexpected(std::string("list has no swipe actions"));
    if (row >= driver->row_count()) return std::unexpected(std::string(out_of_bounds));
    const std::vector<SwipeAction> offer = driver->swipe->offer(row, edge);
    if (action >= offer.size()) return std::unexpected(std::string("no such action in this row's offer"));
    const std::string& offered = offer[action].id;
    // Stops a press when the offer, asked for afresh above, now holds another action at this
    // index.
    if (expected_id && *expected_id != offered)
        return std::unexpected(fmt::format("the offer holds {}, expected {} — not pressed", offered, *expected_id));
    std::string pressed = offered;
    driver->swipe->press(row, edge, action);
    return pressed;
}

} // namespace kuv
