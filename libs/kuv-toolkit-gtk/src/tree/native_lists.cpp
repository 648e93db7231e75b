// Native lists and outlines are not built yet: configuring one keeps
// nothing, and every query answers empty.
#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

void NativeTree::list_configure(NodeId, std::shared_ptr<ListDriver>) {}

std::shared_ptr<ListDriver> NativeTree::list_driver(NodeId) { return {}; }

void NativeTree::list_reload(NodeId) {}

void NativeTree::list_apply_rows(NodeId, std::vector<Splice>) {}

void NativeTree::list_apply_row_changes(NodeId, std::vector<Splice>) {}

void NativeTree::list_update_prop(NodeId, std::vector<std::uint64_t>) {}

void NativeTree::list_set_option(NodeId, std::uint8_t) {}

void NativeTree::list_select_row(NodeId, std::optional<std::uint64_t>, std::uint64_t, std::uint8_t, std::uint8_t) {}

CellBinding NativeTree::list_cell(NodeId, std::uint64_t, NativeHandle, CellKind, std::uint64_t) { return {}; }

void NativeTree::list_register_cell(NodeId, std::uint64_t, NodeId, Owner, std::shared_ptr<const CellRebind>, CellKind, std::uint64_t) {}

RowHeights NativeTree::list_measure_row(NodeId, std::uint64_t) { return {}; }

RowHeights NativeTree::list_measure_row_at_width(NodeId, std::uint64_t, double) { return {}; }

double NativeTree::list_row_height(NodeId, std::uint64_t) { return 0; }

std::vector<std::uint64_t> NativeTree::list_live_row_keys(NodeId) { return {}; }

std::vector<BoundCell> NativeTree::list_live_cells(NodeId) { return {}; }

void NativeTree::list_release_cell(NodeId, std::uint64_t) {}

void NativeTree::list_remove_cell(NodeId, std::uint64_t) {}

void NativeTree::list_hide_cell_ids(NodeId, std::uint64_t, double, double) {}

void NativeTree::outline_configure(NodeId, std::shared_ptr<OutlineDriver>) {}

std::shared_ptr<OutlineDriver> NativeTree::outline_driver(NodeId) { return {}; }

void NativeTree::outline_reload(NodeId) {}

void NativeTree::outline_send_rows(NodeId, AnyValue) {}

void NativeTree::outline_select_row(NodeId, RowId) {}

void NativeTree::set_tree_row_expanded(NodeId, RowId, bool) {}

CellBinding NativeTree::outline_cell(NodeId, RowId, NativeHandle) { return {}; }

void NativeTree::outline_register_cell(NodeId, RowId, NodeId, Owner, std::shared_ptr<const CellRebind>) {}

void NativeTree::outline_measure_row(NodeId, RowId) {}

void NativeTree::outline_measure_row_at_width(NodeId, RowId, double) {}

void NativeTree::outline_size_row(NodeId, RowId, double, double) {}

double NativeTree::outline_row_height(NodeId, RowId) { return 0; }

void NativeTree::outline_release_cell(NodeId, RowId) {}

} // namespace kuv::gtk
