#include "display_walk.hpp"
#include "list_private.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

#include <optional>
#include <unordered_map>
#include <unordered_set>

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

RowUpdateResult list_diff_and_apply(NodeId list, const RowSet& old_rows, const RowSet& new_rows, ChangedRows changed) {
    const auto driver = tree::list_driver(list);
    if (!driver) return {};
    const DecorationFlags flags = DecorationFlags::of(*driver);
    auto diff = diff_rows(display_identities(old_rows, flags), display_identities(new_rows, flags));
    if (!diff) return list_reload_rows(list, changed);
    RowUpdateResult result;
    if (!diff->empty()) {
        result = {RowUpdate::Spliced, diff->size()};
        tree::list_apply_display_splices(list, DisplaySplices{std::move(*diff)});
    }
    rebind_visible_cells(list, changed);
    return result;
}

RowUpdateResult list_reload_rows(NodeId list, ChangedRows changed) {
    tree::list_reload(list);
    rebind_visible_cells(list, changed);
    return {RowUpdate::Reloaded, 0};
}

RowUpdateResult list_apply_told_splices(NodeId list, RowSplices splices, ChangedRows changed) {
    if (!tree::list_driver(list)) return {};
    RowUpdateResult result;
    if (!splices.splices.empty()) {
        result = {RowUpdate::Spliced, splices.splices.size()};
        tree::list_apply_row_splices(list, std::move(splices));
    }
    rebind_visible_cells(list, changed);
    return result;
}

namespace {

// The value each live cell's identity should show now: the row index of a
// row, the first row of a section header, 0 for a decoration. The walk ends
// once every live identity is found, so cells near the top cost a few rows,
// not the whole list.
class LiveValues {
public:
    explicit LiveValues(const std::vector<BoundCell>& live) {
        for (const BoundCell& cell : live) m_missing.insert(cell.identity);
    }

    // False once nothing is left to find.
    bool offer(std::uint64_t identity, std::uint64_t value) {
        if (m_missing.erase(identity) > 0) m_values.emplace(identity, value);
        return !m_missing.empty();
    }

    std::optional<std::uint64_t> value_of(std::uint64_t identity) const {
        const auto found = m_values.find(identity);
        if (found == m_values.end()) return std::nullopt;
        return found->second;
    }

private:
    std::unordered_set<std::uint64_t> m_missing;
    std::unordered_map<std::uint64_t, std::uint64_t> m_values;
};

LiveValues current_values(NodeId list, const ListDriver& driver, const std::vector<BoundCell>& live) {
    LiveValues values(live);
    if (const auto rows = list_registry::get(list)) {
        const std::uint64_t count = rows->len();
        for (std::uint64_t position = 0; position < count; ++position) {
            const DisplayEntry entry = rows->entry_at(position);
            const std::uint64_t identity = detail::entry_key(driver, rows.get(), position);
            bool more = values.offer(identity, entry.value);
            // A pinned copy of a header follows its header.
            if (entry.kind == EntryKind::SectionHeader) more = values.offer(pinned_header_identity(identity), entry.value);
            if (!more) break;
        }
        return values;
    }
    const std::uint64_t count = driver.row_count();
    for (std::uint64_t row = 0; row < count && values.offer(driver.row_key(row), row); ++row) {}
    return values;
}

// Whether the cell may show something else now. With every row changed, each
// cell may; otherwise a row's cell when its row is listed, a decoration
// never, and a section header always: it shows whichever row comes first in
// its section, and there are few of them.
class StaleCells {
public:
    explicit StaleCells(const ChangedRows& changed) {
        if (const auto& keys = changed.listed()) m_listed.emplace(keys->begin(), keys->end());
    }

    bool stale(const BoundCell& cell) const {
        if (!m_listed) return true;
        switch (cell.kind) {
        case CellKind::Row: return m_listed->contains(cell.identity);
        case CellKind::SectionHeader: return true;
        default: return false;
        }
    }

private:
    std::optional<std::unordered_set<std::uint64_t>> m_listed;
};

} // namespace

void rebind_visible_cells(NodeId list, ChangedRows changed) {
    const auto driver = tree::list_driver(list);
    if (!driver) return;
    const StaleCells stale(changed);
    auto live = with_tree([&](ListTree& tree) { return tree.list_live_cells(list); });
    // Only stale cells are looked for: a live cell whose row went would
    // otherwise walk every row.
    std::erase_if(live, [&](const BoundCell& cell) { return !stale.stale(cell); });
    if (live.empty()) return;
    const LiveValues values = current_values(list, *driver, live);
    std::vector<std::uint64_t> measured;
    for (const BoundCell& cell : live) {
        const auto value = values.value_of(cell.identity);
        if (!value) continue;
        if ((cell.kind == CellKind::Row || cell.kind == CellKind::SectionHeader) && cell.rebind) (*cell.rebind)(*value);
        measured.push_back(cell.identity);
    }
    drain_effects();
    tree::list_refresh_rows(list, std::move(measured));
}

} // namespace kuv
