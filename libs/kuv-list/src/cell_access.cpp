/*
 * Passes the cell requests of lists and outlines to the tree, each in one with_tree access. A
 * list's cell builder asks for a cell first, then either points the shown content at the entry or
 * fills the new node and binds it under the same identity, and measures last. The content is built
 * between these accesses, not inside one.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/list/tree_ops.hpp>

namespace kuv::tree {

namespace {

CellRequest request_from(const CellBinding& binding) {
    // Tests whether a rebind was answered, not whether the pointer in it is set, so a null one
    // still gives Rebind and no second content is built.
    if (binding.rebind) return {CellRequest::Answer::Rebind, *binding.rebind, NodeId{}};
    if (binding.cell.is_none()) return {};
    return {CellRequest::Answer::Build, nullptr, binding.cell};
}

} // namespace

CellRequest list_cell(NodeId list, NativeHandle widget, CellKind kind, std::uint64_t identity, std::uint64_t value) {
    return request_from(
        with_tree([&](ListTree& tree) { return tree.list_cell(list, identity, std::move(widget), kind, value); }));
}

void list_bind_cell(NodeId list, std::uint64_t identity, NodeId cell, CellContent content, CellKind kind,
                    std::uint64_t value) {
    with_tree([&](ListTree& tree) {
        tree.list_register_cell(list, identity, cell, content.owner, std::move(content.rebind), kind, value);
    });
}

// The tree keeps no separate "changed" mark for a cell: the measured
// heights go to the operation that takes a measured cell back.
void list_refresh_row(NodeId list, std::uint64_t identity, bool sized) {
    with_tree([&](ListTree& tree) {
        const RowHeights heights = tree.list_measure_row(list, identity);
        if (sized) tree.list_hide_cell_ids(list, identity, heights.previous, heights.current);
    });
}

void list_refresh_rows(NodeId list, std::vector<std::uint64_t> identities) {
    // One access covers the whole batch; the heights are dropped, so no size is handed back.
    with_tree([&](ListTree& tree) {
        for (std::uint64_t identity : identities) tree.list_measure_row(list, identity);
    });
}

CellRequest outline_cell(NodeId outline, std::uint64_t row, NativeHandle widget) {
    return request_from(with_tree([&](ListTree& tree) { return tree.outline_cell(outline, row, std::move(widget)); }));
}

void outline_bind_cell(NodeId outline, std::uint64_t row, NodeId cell, CellContent content) {
    with_tree([&](ListTree& tree) {
        tree.outline_register_cell(outline, row, cell, content.owner, std::move(content.rebind));
    });
}

} // namespace kuv::tree
