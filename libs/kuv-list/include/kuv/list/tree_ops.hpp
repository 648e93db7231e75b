// The tree's list and outline operations, each one guarded access followed
// by the pump epilogue, and the tree's side of their cells as the cell
// builders reach it.
//
// A native list or outline hands the framework a cell widget to fill; the
// tree keeps one cell per identity (a list entry's identity, an outline's
// row id) and answers either the rebinding of content the cell already
// shows or a fresh cell node for new content. Later requests about a cell
// name it by that identity.
#pragma once

#include <kuv/list/list_tree.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace kuv {

// The tree's answer for a cell to be shown.
struct CellRequest {
    enum class Answer : std::uint8_t {
        Stop,     // the node keeps no cells: it is not a configured list or outline
        Rebind,   // the cell shows content already, to be pointed at the entry
        Build,    // new content goes into `cell`
    };
    Answer answer = Answer::Stop;
    std::shared_ptr<const CellRebind> rebind;  // with Rebind; empty for content that never rebinds
    NodeId cell;                                // with Build
};

namespace tree {

std::shared_ptr<ListDriver> list_driver(NodeId list);
void list_configure(NodeId list, std::shared_ptr<ListDriver> driver);
void list_apply_display_splices(NodeId list, DisplaySplices splices);
void list_apply_row_splices(NodeId list, RowSplices splices);
void list_update_prop(NodeId list, std::vector<std::uint64_t> rows);
void list_reload(NodeId list);
void list_select_row(NodeId list, std::optional<std::uint64_t> row, RowReveal reveal = RowReveal::SelectOnly,
                     ScrollMotion motion = ScrollMotion::Instant);
// Clears the native selection; the motion is the select request's.
void list_clear_selection(NodeId list, ScrollMotion motion = ScrollMotion::Instant);
void list_scroll_to_end(NodeId list, ScrollMotion motion = ScrollMotion::Instant);
void list_set_option(NodeId list, std::uint8_t option);
std::shared_ptr<OutlineDriver> outline_driver(NodeId outline);
void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver);
void outline_send_rows(NodeId outline, AnyValue rows);
void outline_reload(NodeId outline);
void outline_select_row(NodeId outline, std::uint64_t row);
void set_tree_row_expanded(NodeId outline, std::uint64_t row, bool expanded);

CellRequest list_cell(NodeId list, NativeHandle widget, CellKind kind, std::uint64_t identity, std::uint64_t value);
void list_bind_cell(NodeId list, std::uint64_t identity, NodeId cell, CellContent content, CellKind kind,
                    std::uint64_t value);
// Measures and places the cell again; `sized` also hands the measured size
// back to the tree, which marks the cell changed.
void list_refresh_row(NodeId list, std::uint64_t identity, bool sized);
void list_refresh_rows(NodeId list, std::vector<std::uint64_t> identities);

CellRequest outline_cell(NodeId outline, std::uint64_t row, NativeHandle widget);
void outline_bind_cell(NodeId outline, std::uint64_t row, NodeId cell, CellContent content);

} // namespace tree

} // namespace kuv
