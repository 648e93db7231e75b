// Operations on list nodes: minimal row updates by splices, and the scripted
// row operations, which ask the same driver guards as the user's drags,
// deletes and swipes and answer a refusal with a fixed message.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/list/list_rows.hpp>
#include <kuv/list/row_diff.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kuv {

// A list's rows as the List piece keeps them: keys, and for a sectioned list
// one section id per row (a row past the end of the sections reads 0).
struct RowSet {
    std::span<const std::uint64_t> keys;
    std::optional<std::span<const std::uint64_t>> sections;
};

// The identities of the display entries the native list shows for the rows.
std::vector<std::uint64_t> display_identities(const RowSet& rows, DecorationFlags flags);

enum class RowUpdate : std::uint8_t { Nothing = 0, Spliced = 1, Reloaded = 2 };

struct RowUpdateResult {
    RowUpdate code = RowUpdate::Nothing;
    std::size_t splices = 0;  // with `Spliced`
};

// The rows whose content a change replaced, by row key: every row, or only
// the listed ones. With a list, a row's content depends on its item alone;
// section headers are pointed at their first rows again whatever changed.
class ChangedRows {
public:
    static ChangedRows every() { return ChangedRows(std::nullopt); }
    static ChangedRows only(std::span<const std::uint64_t> keys) { return ChangedRows(keys); }
    const std::optional<std::span<const std::uint64_t>>& listed() const { return m_keys; }

private:
    explicit ChangedRows(std::optional<std::span<const std::uint64_t>> keys) : m_keys(keys) {}
    std::optional<std::span<const std::uint64_t>> m_keys;
};

// Sends the tree the splices from the old rows to the new ones, or reloads
// the list when they would be unsafe or too many; a node without a list does
// nothing. Live cells of changed rows are pointed at their entries again.
RowUpdateResult list_diff_and_apply(NodeId list, const RowSet& old_rows, const RowSet& new_rows,
                                    ChangedRows changed = ChangedRows::every());

// Reloads the list's rows: the native list points the cells whose position
// now carries another row at that row, and the live cells of changed rows are
// pointed at their entries again.
RowUpdateResult list_reload_rows(NodeId list, ChangedRows changed = ChangedRows::every());

// Sends the tree the change its rows' source told; the tree reloads where
// the splices do not describe its display. No row is compared, so the work
// follows the change. Live cells of changed rows are pointed at their
// entries again.
RowUpdateResult list_apply_told_splices(NodeId list, RowSplices splices, ChangedRows changed = ChangedRows::every());

// Points the live cells of changed rows at the entries that now carry their
// identities and measures them again; cells whose identity is gone are left
// alone.
void rebind_visible_cells(NodeId list, ChangedRows changed = ChangedRows::every());

using RowResult = std::expected<void, std::string>;

RowResult list_delete_row(NodeId list, std::uint64_t row);
// The row the moved row ended at.
std::expected<std::uint64_t, std::string> list_reorder_row(NodeId list, std::uint64_t from, std::uint64_t to);
// The pressed action's identifier.
std::expected<std::string, std::string> list_press_swipe_action(NodeId list, std::uint64_t row, SwipeEdge edge,
                                                                std::uint64_t action,
                                                                std::optional<std::string_view> expected_id);

// A native value of a list node in display positions, turned into row
// indices: selections and activations of headers or decorations are
// dropped, an index list keeps only its rows. Other values, and nodes
// without a display index, pass unchanged.
std::optional<Event> translate_list_event(std::optional<NodeId> node, Event value);

namespace list {

using ReorderHook = std::function<std::expected<std::uint64_t, std::string>(std::uint64_t from, std::uint64_t to)>;

// One per-node guard map holds reorder hooks and the navigation pieces'
// regroup guards (type-erased until those pieces define them). Registering
// replaces the node's earlier hook.
void register_reorder_hook(NodeId list, std::shared_ptr<const ReorderHook> hook);
void register_regroup_guard(NodeId list, AnyValue guard);
std::optional<AnyValue> regroup_guard(NodeId list);
// Removes both guards of a node that goes away.
void forget_row_guards(NodeId list);

} // namespace list

} // namespace kuv
