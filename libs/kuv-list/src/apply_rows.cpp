#include "display_walk.hpp"
#include "list_private.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

#include <unordered_map>

namespace kuv {

std::vector<std::uint64_t> display_identities(const RowSet& rows, DecorationFlags flags) {
    std::vector<std::uint64_t> identities;
    identities.reserve(rows.keys.size() + (rows.sections ? rows.keys.size() / 4 : 0) + 5);
    const std::span<const std::uint64_t> sections = rows.sections.value_or(std::span<const std::uint64_t>());
    const auto section_of = [sections](std::uint64_t row) { return row < sections.size() ? sections[row] : 0; };
    detail::walk_display(rows.keys.size(), rows.sections.has_value(), section_of, flags,
                         [&](const DisplayEntry& entry, std::uint64_t header_identity) {
                             switch (entry.kind) {
                             case EntryKind::Row: identities.push_back(rows.keys[entry.value]); break;
                             case EntryKind::SectionHeader: identities.push_back(header_identity); break;
                             default:
                                 identities.push_back(decoration_identity(static_cast<DecorationKind>(entry.sub_kind)));
                                 break;
                             }
                         });
    return identities;
}

RowUpdateResult list_apply_rows(NodeId list, const RowSet& old_rows, const RowSet& new_rows) {
    const auto driver = tree::list_driver(list);
    if (!driver) return {};
    const DecorationFlags flags = DecorationFlags::of(*driver);
    auto diff = diff_rows(display_identities(old_rows, flags), display_identities(new_rows, flags));
    if (!diff) {
        tree::list_reload(list);
        return {RowUpdate::Reloaded, 0};
    }
    RowUpdateResult result;
    if (!diff->empty()) {
        result = {RowUpdate::Spliced, diff->size()};
        tree::list_apply_rows(list, std::move(*diff));
    }
    rebind_visible_cells(list);
    return result;
}

namespace {

// The value each identity's cells should show now: the row index of a row,
// the first row of a section header, 0 for a decoration.
std::unordered_map<std::uint64_t, std::uint64_t> current_values(NodeId list, const ListDriver& driver) {
    std::unordered_map<std::uint64_t, std::uint64_t> values;
    if (const auto rows = list_registry::get(list)) {
        const std::uint64_t count = rows->len();
        for (std::uint64_t position = 0; position < count; ++position) {
            const DisplayEntry entry = rows->entry_at(position);
            const std::uint64_t identity = detail::entry_key(driver, rows.get(), position);
            values[identity] = entry.value;
            // A pinned copy of a header follows its header.
            if (entry.kind == EntryKind::SectionHeader) values[pinned_header_identity(identity)] = entry.value;
        }
        return values;
    }
    const std::uint64_t count = driver.row_count();
    for (std::uint64_t row = 0; row < count; ++row) values[driver.row_key(row)] = row;
    return values;
}

} // namespace

void rebind_visible_cells(NodeId list) {
    const auto driver = tree::list_driver(list);
    if (!driver) return;
    const auto live = with_tree([&](ListTree& tree) { return tree.list_live_cells(list); });
    if (live.empty()) return;
    const auto values = current_values(list, *driver);
    std::vector<std::uint64_t> measured;
    for (const BoundCell& cell : live) {
        const auto found = values.find(cell.identity);
        if (found == values.end()) continue;
        if ((cell.kind == CellKind::Row || cell.kind == CellKind::SectionHeader) && cell.rebind)
            (*cell.rebind)(found->second);
        measured.push_back(cell.identity);
    }
    drain_effects();
    tree::list_refresh_rows(list, std::move(measured));
}

} // namespace kuv
