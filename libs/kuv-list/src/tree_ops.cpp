/*
 * Forwards list and outline operations to the tree, each through one with_tree call that lasts for
 * that operation. The two driver lookups return a shared pointer, while the other functions change
 * the tree and return nothing. Drivers, splices and row lists are taken by value and moved on, so
 * a caller that needs its own must pass a copy.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/list/tree_ops.hpp>

namespace kuv::tree {

std::shared_ptr<ListDriver> list_driver(NodeId list) {
    // The result is a shared pointer, so callers can run the driver's callbacks after the tree
    // access has ended. They must test it for null first.
    return with_tree([&](ListTree& tree) { return tree.list_driver(list); });
}

void list_configure(NodeId list, std::shared_ptr<ListDriver> driver) {
    with_tree([&](ListTree& tree) { tree.list_configure(list, std::move(driver)); });
}

void list_apply_display_splices(NodeId list, DisplaySplices splices) {
    with_tree([&](ListTree& tree) { tree.list_apply_display_splices(list, std::move(splices)); });
}

void list_apply_row_splices(NodeId list, RowSplices splices) {
    with_tree([&](ListTree& tree) { tree.list_apply_row_splices(list, std::move(splices)); });
}

void list_update_prop(NodeId list, std::vector<std::uint64_t> rows) {
    with_tree([&](ListTree& tree) { tree.list_update_prop(list, std::move(rows)); });
}

void list_reload(NodeId list) {
    with_tree([&](ListTree& tree) { tree.list_reload(list); });
}

void list_select_row(NodeId list, std::optional<std::uint64_t> row, RowReveal reveal, ScrollMotion motion) {
    // Without a row the plain number is 0, the same as for the first row, so the optional alone
    // tells clearing from selecting row 0.
    with_tree([&](ListTree& tree) { tree.list_select_row(list, row, row.value_or(0), reveal, motion); });
}

void list_clear_selection(NodeId list, ScrollMotion motion) {
    // Clearing is a selection of no row; SelectOnly goes with it because there is no row to
    // reveal.
    list_select_row(list, std::nullopt, RowReveal::SelectOnly, motion);
}

void list_scroll_to_end(NodeId list, ScrollMotion motion) {
    with_tree([&](ListTree& tree) { tree.list_scroll_to_end(list, motion); });
}

void list_set_option(NodeId list, std::uint8_t option) {
    with_tree([&](ListTree& tree) { tree.list_set_option(list, option); });
}

std::shared_ptr<OutlineDriver> outline_driver(NodeId outline) {
    return with_tree([&](ListTree& tree) { return tree.outline_driver(outline); });
}

void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) {
    with_tree([&](ListTree& tree) { tree.outline_configure(outline, std::move(driver)); });
}

void outline_send_rows(NodeId outline, AnyValue rows) {
    with_tree([&](ListTree& tree) { tree.outline_send_rows(outline, std::move(rows)); });
}

void outline_reload(NodeId outline) {
    with_tree([&](ListTree& tree) { tree.outline_reload(outline); });
}

void outline_select_row(NodeId outline, std::uint64_t row) {
    with_tree([&](ListTree& tree) { tree.outline_select_row(outline, row); });
}

void set_tree_row_expanded(NodeId outline, std::uint64_t row, bool expanded) {
    with_tree([&](ListTree& tree) { tree.set_tree_row_expanded(outline, row, expanded); });
}

} // namespace kuv::tree
