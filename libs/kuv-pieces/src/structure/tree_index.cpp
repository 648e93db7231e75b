/*
 * Indexes a flat list of ids and optional parent ids so that children, parents, positions and
 * depths can be looked up without a scan of the list. The whole index is filled in one pass by
 * build, and the queries read it without changing it. Depth is found by climbing from parent to
 * parent, and sort_by_depth uses it to put ancestors before their descendants.
 */
#include <kuv/pieces/tree_index.hpp>

#include <algorithm>
#include <unordered_set>

namespace kuv {

TreeIndex TreeIndex::build(std::span<const std::uint64_t> ids,
                           std::span<const std::optional<std::uint64_t>> parent_ids) {
    const std::unordered_set<std::uint64_t> known(ids.begin(), ids.end());
    TreeIndex index;
    index.m_order.reserve(ids.size());
    for (std::size_t j = 0; j < ids.size(); ++j) {
        std::optional<std::uint64_t> parent;
        // An item whose parent is not in the list, or that has no entry in parent_ids, counts as
        // top level, so it stays reachable through the children of nullopt.
        if (j < parent_ids.size() && parent_ids[j] && known.contains(*parent_ids[j])) parent = parent_ids[j];
        index.m_order.push_back(ids[j]);
        index.m_parents[ids[j]] = parent;
        index.m_children[parent].push_back(ids[j]);
        index.m_positions[ids[j]] = j;
    }
    return index;
}

std::vector<OutlineRow> TreeIndex::rows() const {
    std::vector<OutlineRow> rows;
    rows.reserve(m_order.size());
    for (const std::uint64_t id : m_order) rows.push_back({id, m_parents.at(id)});
    return rows;
}

std::uint64_t TreeIndex::child_count(std::optional<std::uint64_t> parent) const {
    const auto found = m_children.find(parent);
    return found == m_children.end() ? 0 : found->second.size();
}

std::uint64_t TreeIndex::child_at(std::optional<std::uint64_t> parent, std::uint64_t n) const {
    const auto found = m_children.find(parent);
    // 0 stands for no such child; compare n with child_count first to tell the two apart.
    if (found == m_children.end() || n >= found->second.size()) return 0;
    return found->second[n];
}

ParentLookup TreeIndex::parent_of(std::uint64_t id) const {
    const auto found = m_parents.find(id);
    if (found == m_parents.end()) return {};
    if (!found->second) return {ParentLookup::Kind::TopLevel, 0};
    return {ParentLookup::Kind::Parent, *found->second};
}

std::optional<std::size_t> TreeIndex::position_of(std::uint64_t id) const {
    const auto found = m_positions.find(id);
    if (found == m_positions.end()) return std::nullopt;
    return found->second;
}

std::uint64_t TreeIndex::depth(std::uint64_t id) const {
    std::uint64_t count = 0;
    std::uint64_t current = id;
    // Without a cycle the deepest of n items has depth n - 1, so n steps prove one. Two items that
    // are each other's parent both get depth 2.
    while (count < m_order.size()) {
        const ParentLookup up = parent_of(current);
        if (up.kind != ParentLookup::Kind::Parent) return count;
        ++count;
        current = up.parent;
    }
    // Still climbing after as many steps as there are items: a cycle.
    return m_order.size();
}

void sort_by_depth(std::vector<std::uint64_t>& ids, const TreeIndex& index) {
    if (ids.size() < 2) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keyed;
    keyed.reserve(ids.size());
    // Each depth is a climb, so it is worked out once per id and not inside the comparison. Ids of
    // equal depth keep their order: depths 2, 0, 2 for {5, 3, 4} give {3, 5, 4}.
    for (const std::uint64_t id : ids) keyed.emplace_back(index.depth(id), id);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].second;
}

} // namespace kuv
