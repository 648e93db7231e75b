// The index of an outline: every item's id in item order, the ordered
// children of each parent (none: the top level), each id's parent and the
// position of its item. It is rebuilt whole from the items' ids and parent
// ids; a parent id that names no item puts the item at the top level.
//
// Parent chains may loop (an item that is its own parent, or a cycle): such
// items are children of one another and unreachable from the top level, and
// every walk up a chain stops after as many steps as there are items.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

// An outline row: its id and its parent's id (none: top level).
struct OutlineRow {
    std::uint64_t id = 0;
    std::optional<std::uint64_t> parent;
    friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
};

// What the index knows of an id's parent.
struct ParentLookup {
    enum class Kind : std::uint8_t { Unknown, TopLevel, Parent };
    Kind kind = Kind::Unknown;
    std::uint64_t parent = 0;  // with Parent
    friend bool operator==(const ParentLookup&, const ParentLookup&) = default;
};

class TreeIndex final {
public:
    // `parent_ids[j]` is the id that item j's parent key hashes to.
    static TreeIndex build(std::span<const std::uint64_t> ids,
                           std::span<const std::optional<std::uint64_t>> parent_ids);

    const std::vector<std::uint64_t>& order() const { return m_order; }
    std::size_t size() const { return m_order.size(); }
    // One row per item, in item order; duplicate ids carry the later item's parent.
    std::vector<OutlineRow> rows() const;

    std::uint64_t child_count(std::optional<std::uint64_t> parent) const;
    // 0 when there is no such child.
    std::uint64_t child_at(std::optional<std::uint64_t> parent, std::uint64_t n) const;
    ParentLookup parent_of(std::uint64_t id) const;
    std::optional<std::size_t> position_of(std::uint64_t id) const;

    // The number of ancestors; an id that is unknown or top level has 0. An
    // id on or below a parent cycle has no finite depth and answers the
    // number of items, so it sorts after every finite depth.
    std::uint64_t depth(std::uint64_t id) const;

    // Ids of the top-level items and, below each id in `expanded`, its
    // children, depth first; each id is shown at most once, so a cycle ends.
    template <class IsExpanded>
    std::vector<std::pair<std::uint64_t, std::uint64_t>> visible(const IsExpanded& is_expanded) const;

private:
    std::vector<std::uint64_t> m_order;
    std::unordered_map<std::optional<std::uint64_t>, std::vector<std::uint64_t>> m_children;
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> m_parents;
    std::unordered_map<std::uint64_t, std::size_t> m_positions;
};

// Orders ids by ascending depth, stably (equal depths keep their order).
void sort_by_depth(std::vector<std::uint64_t>& ids, const TreeIndex& index);

template <class IsExpanded>
std::vector<std::pair<std::uint64_t, std::uint64_t>> TreeIndex::visible(const IsExpanded& is_expanded) const {
    // (id, depth) in display order; an explicit stack bounds the walk by the items.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;
    std::unordered_map<std::uint64_t, bool> seen;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stack;
    auto push_children = [&](std::optional<std::uint64_t> parent, std::uint64_t depth) {
        const auto found = m_children.find(parent);
        if (found == m_children.end()) return;
        for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
            stack.emplace_back(*child, depth);
    };
    push_children(std::nullopt, 0);
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        if (!seen.emplace(id, true).second) continue;
        shown.emplace_back(id, depth);
        if (is_expanded(id)) push_children(id, depth + 1);
    }
    return shown;
}

} // namespace kuv
