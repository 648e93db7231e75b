// The native tree's side of outline nodes: one cell per row id, kept until
// the outline goes; a row is measured at the width the view gives it.
#include "../lists/outline_view.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

// Keeps the row cells of each outline and sizes them for the list view. outline_configure must
// come first, as the other cell methods do nothing, or return an empty result, for an outline
// without an entry. outline_cell then hands out a row's kept cell or a new root, and
// outline_register_cell stores that root under the row id. The measuring methods all end here,
// where the height is chosen, stored and used to place the content; outline_row_height reads it
// back later.
double NativeTree::measure_outline_cell(OutlineEntry& entry, RowCell& cell, double width) {
    cell.measured_width = width;
    // A height set through outline_size_row wins over the driver's fixed one, and the content is
    // measured only when neither exists. With an override of 40 and a fixed height of 28 at width
    // 300, the row is placed as 300 by 40 without being measured.
    const double height = cell.height_override ? *cell.height_override
                          : entry.driver->fixed_row_height ? *entry.driver->fixed_row_height
                                                           : measure_node(cell.root, {width, std::nullopt}).height;
    cell.height = height;
    place_node(cell.root, {0, 0, width, height}, {});
    return height;
}

void NativeTree::outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) {
    if (!live(outline) || !driver) return;
    forget_collections(outline);
    // Looked up only after forget_collections has run, so the reference is not taken before old
    // state is dropped.
    OutlineEntry& entry = m_outlines[outline];
    entry.driver = std::move(driver);
    // The configuration reads the driver from the entry because the parameter has already been
    // moved from.
    lists::configure_outline(outline.packed(),
                             std::make_shared<const NativeOutlineConfig>(OutlineDriver::native_config(outline, entry.driver)));
}

std::shared_ptr<OutlineDriver> NativeTree::outline_driver(NodeId outline) {
    auto entry = m_outlines.find(outline);
    return entry == m_outlines.end() ? nullptr : entry->second.driver;
}

void NativeTree::outline_reload(NodeId outline) {
    lists::reload_outline(outline.packed());
}

// The rows come from the driver; the ids sent are the rows to select.
void NativeTree::outline_send_rows(NodeId outline, AnyValue rows) {
    if (const auto* ids = rows.get<std::vector<RowId>>()) lists::set_outline_selection(outline.packed(), *ids);
}

void NativeTree::outline_select_row(NodeId outline, RowId row) {
    lists::select_outline_row(outline.packed(), row);
}

void NativeTree::set_tree_row_expanded(NodeId outline, RowId row, bool expanded) {
    lists::set_outline_row_expanded(outline.packed(), row, expanded);
}

CellBinding NativeTree::outline_cell(NodeId outline, RowId row, NativeHandle cell_widget) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return {};
    auto* widget = static_cast<GtkWidget*>(cell_widget.get());
    if (auto cell = entry->second.cells.find(row); cell != entry->second.cells.end()) {
        // Undoes the parking done by outline_release_cell: the kept content gets its element ids
        // back and is tied to the widget now showing the row.
        restore_element_ids(cell->second.root);
        hold_cell_widget(cell->second.root, widget);
        return {cell->second.rebind, cell->second.root};
    }
    // No rebind tells the caller that the content is still to be built. The new root is not stored
    // here, so asking again before outline_register_cell gives another root.
    return {std::nullopt, new_cell_root(widget, std::make_shared<CentredDelegate>())};
}

void NativeTree::outline_register_cell(NodeId outline, RowId row, NodeId cell, Owner owner,
                                       std::shared_ptr<const CellRebind> rebind) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end() || !live(cell)) return;
    // Registering a row again replaces its whole record, so an earlier width, height or override
    // does not carry over.
    entry->second.cells.insert_or_assign(row, RowCell{.root = cell, .owner = owner, .rebind = std::move(rebind), .value = row});
}

void NativeTree::outline_measure_row(NodeId outline, RowId row) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return;
    if (auto cell = entry->second.cells.find(row); cell != entry->second.cells.end())
        measure_outline_cell(entry->second, cell->second, row_width(outline, cell->second));
}

void NativeTree::outline_measure_row_at_width(NodeId outline, RowId row, double width) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return;
    if (auto cell = entry->second.cells.find(row); cell != entry->second.cells.end()) {
        // The width is stored with the cell as well as used now, unlike in outline_measure_row,
        // which asks row_width for it.
        cell->second.width = width;
        measure_outline_cell(entry->second, cell->second, width);
    }
}

void NativeTree::outline_size_row(NodeId outline, RowId row, double width, double height) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return;
    if (auto cell = entry->second.cells.find(row); cell != entry->second.cells.end()) {
        // Measures are cleared only when the height changes. An unset override differs from any
        // number, so the first call clears them; a second call with the same 40 does not.
        if (cell->second.height_override != height) clear_measures_up(cell->second.root);
        // Set before measuring, which reads it, and it stays in force for later measures of this
        // cell.
        cell->second.height_override = height;
        cell->second.width = width;
        measure_outline_cell(entry->second, cell->second, width);
    }
}

double NativeTree::outline_row_height(NodeId outline, RowId row) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return 0;
    auto cell = entry->second.cells.find(row);
    // Reads the last stored height without measuring; 0 stands for an unknown row or one not
    // measured yet.
    return cell == entry->second.cells.end() ? 0 : cell->second.height.value_or(0);
}

void NativeTree::outline_release_cell(NodeId outline, RowId row) {
    auto entry = m_outlines.find(outline);
    if (entry == m_outlines.end()) return;
    // The cell stays in the map with its content, so outline_cell can return it when the row is
    // shown again.
    if (auto cell = entry->second.cells.find(row); cell != entry->second.cells.end()) park_element_ids(cell->second.root);
}

} // namespace kuv::gtk
