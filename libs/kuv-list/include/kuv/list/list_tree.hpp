// The lists-and-outlines role of the installed UI tree: configuring a native
// list or outline with its driver, updating its rows, and the cells the tree
// keeps for it. The tree keeps one cell per identity (a list entry's
// identity, an outline's row id): later requests about a cell name it by that
// key. The rules of every tree role are in kuv/core/node_tree.hpp.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/list/outline_driver.hpp>
#include <kuv/list/row_diff.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/scroll_target.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kuv {

// What a list cell shows: one of the five decorations (their codes are the
// `DecorationKind`s), a row, or a section header.
enum class CellKind : std::uint8_t {
    LeadingSpacer = 0,
    Header = 1,
    Empty = 2,
    Footer = 3,
    TrailingSpacer = 4,
    Row = 5,
    SectionHeader = 6,
};

// What selecting a row does beside selecting it; the numbers are the option
// byte that list requests carry.
enum class RowReveal : std::uint8_t { SelectOnly = 0, ScrollIntoView = 1 };

// The tree's answer for a cell to be shown: the cell's rebinding when it
// shows content already (present but empty for content that never rebinds),
// else the node to build new content into (none: the node keeps no cells).
struct CellBinding {
    std::optional<std::shared_ptr<const CellRebind>> rebind;
    NodeId cell;
};

// A measured cell's height before and after.
struct RowHeights {
    double previous = 0, current = 0;
};

// A live cell of a list as the tree reports it.
struct BoundCell {
    std::shared_ptr<const CellRebind> rebind;
    std::uint64_t identity = 0;
    std::uint64_t value = 0;  // the row index or first row it shows
    CellKind kind = CellKind::Row;
};

class ListTree {
public:
    virtual ~ListTree() = default;

    // Lists.
    virtual void list_configure(NodeId list, std::shared_ptr<ListDriver> driver) = 0;
    virtual std::shared_ptr<ListDriver> list_driver(NodeId list) = 0;
    virtual void list_reload(NodeId list) = 0;
    virtual void list_apply_display_splices(NodeId list, DisplaySplices splices) = 0;
    // A list with sections reloads instead.
    virtual void list_apply_row_splices(NodeId list, RowSplices splices) = 0;
    virtual void list_update_prop(NodeId list, std::vector<std::uint64_t> rows) = 0;
    // Selects the row, clamped to the last one (none clears the selection);
    // nothing for a list without rows.
    virtual void list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index, RowReveal reveal,
                                 ScrollMotion motion) = 0;
    // Shows the end of the list's content, leaving the selection alone;
    // nothing for a list without rows. An animated scroll moves at once
    // while the system asks for reduced motion.
    virtual void list_scroll_to_end(NodeId list, ScrollMotion motion) = 0;
    // The native list's one-byte option; what it means is the renderer's.
    virtual void list_set_option(NodeId list, std::uint8_t option) = 0;

    // The cells of a list, keyed by the identity they were built for; `value`
    // is the row index or first row a cell shows.
    virtual CellBinding list_cell(NodeId list, std::uint64_t identity, NativeHandle cell_widget, CellKind kind,
                                  std::uint64_t value) = 0;
    virtual void list_register_cell(NodeId list, std::uint64_t identity, NodeId cell, Owner owner,
                                    std::shared_ptr<const CellRebind> rebind, CellKind kind, std::uint64_t value) = 0;
    virtual RowHeights list_measure_row(NodeId list, std::uint64_t identity) = 0;
    virtual RowHeights list_measure_row_at_width(NodeId list, std::uint64_t identity, double width) = 0;
    // 0 when the cell has no height.
    virtual double list_row_height(NodeId list, std::uint64_t identity) = 0;
    virtual std::vector<std::uint64_t> list_live_row_keys(NodeId list) = 0;
    virtual std::vector<BoundCell> list_live_cells(NodeId list) = 0;
    // The native list let go of the cell: no longer live, no height.
    virtual void list_release_cell(NodeId list, std::uint64_t identity) = 0;
    virtual void list_remove_cell(NodeId list, std::uint64_t identity) = 0;
    // The cell was measured again, from the first height to the second.
    virtual void list_hide_cell_ids(NodeId list, std::uint64_t identity, double previous, double current) = 0;

    // Outlines.
    virtual void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) = 0;
    virtual std::shared_ptr<OutlineDriver> outline_driver(NodeId outline) = 0;
    virtual void outline_reload(NodeId outline) = 0;
    virtual void outline_send_rows(NodeId outline, AnyValue rows) = 0;
    virtual void outline_select_row(NodeId outline, RowId row) = 0;
    virtual void set_tree_row_expanded(NodeId outline, RowId row, bool expanded) = 0;

    // The cells of an outline, keyed by row id.
    virtual CellBinding outline_cell(NodeId outline, RowId row, NativeHandle cell_widget) = 0;
    virtual void outline_register_cell(NodeId outline, RowId row, NodeId cell, Owner owner,
                                       std::shared_ptr<const CellRebind> rebind) = 0;
    virtual void outline_measure_row(NodeId outline, RowId row) = 0;
    virtual void outline_measure_row_at_width(NodeId outline, RowId row, double width) = 0;
    virtual void outline_size_row(NodeId outline, RowId row, double width, double height) = 0;
    virtual double outline_row_height(NodeId outline, RowId row) = 0;
    virtual void outline_release_cell(NodeId outline, RowId row) = 0;

    // Row requests a toolkit with recycling of its own acts on; one without
    // does nothing for the first two and answers 0 to the next two.
    virtual void noop_148() = 0;
    virtual void noop_149() = 0;
    virtual std::uint32_t constant_150() = 0;
    virtual std::uint32_t constant_151() = 0;
    // Whether the pointer is taken to be present before the first pointer
    // kind arrives; a desktop toolkit answers true.
    virtual bool constant_152() = 0;
};

} // namespace kuv
