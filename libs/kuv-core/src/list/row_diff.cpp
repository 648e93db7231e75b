/*
 * Turns an old and a new list of row ids into splices that edit one into the other, or asks for a
 * Reload. Deletes come first, from the back, so that each index is still valid when its turn
 * comes. Inserts and moves follow, each indexed against the list as the earlier splices left it.
 * Rows on a longest increasing run of new positions stay put, which keeps the moves few. Duplicate
 * ids lead to Reload unless both lists are equal.
 */
#include <kuv/core/row_diff.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kuv {

namespace {

std::expected<std::vector<Splice>, Reload> append_splices(std::size_t m, std::span<const std::uint64_t> new_ids) {
    if (new_ids.size() - m > max_splices) return std::unexpected(Reload{});
    std::unordered_set<std::uint64_t> seen(new_ids.size() * 2);
    for (std::uint64_t id : new_ids)
        if (!seen.insert(id).second) return std::unexpected(Reload{});
    // Splices carry no id, so the same index can repeat: 2 old rows and 5 new ones give three
    // inserts at 2.
    return std::vector<Splice>(new_ids.size() - m, Splice{SpliceKind::Insert, m, 0});
}

// Marks the entries of a longest strictly increasing subsequence (patience
// method with predecessors).
std::vector<bool> longest_increasing(const std::vector<std::size_t>& values, std::size_t& length) {
    // Entry p points at the smallest value that ends an increasing run of length p + 1. For 2, 0,
    // 1 the tops end as indices 1 and 2, so the values 0 and 1 are kept.
    std::vector<std::size_t> pile_tops;  // indices into values
    std::vector<std::size_t> predecessor(values.size(), SIZE_MAX);
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto pile = std::ranges::lower_bound(pile_tops, values[i], {}, [&](std::size_t j) { return values[j]; });
        if (pile != pile_tops.begin()) predecessor[i] = *std::prev(pile);
        if (pile == pile_tops.end())
            pile_tops.push_back(i);
        else
            *pile = i;
    }
    std::vector<bool> kept(values.size(), false);
    length = pile_tops.size();
    for (std::size_t i = pile_tops.empty() ? SIZE_MAX : pile_tops.back(); i != SIZE_MAX; i = predecessor[i])
        kept[i] = true;
    return kept;
}

std::size_t position_or_end(const std::vector<std::size_t>& current, std::size_t value) {
    // Gives the list's size when the value is absent, which callers read as the end position.
    return static_cast<std::size_t>(std::ranges::find(current, value) - current.begin());
}

} // namespace

std::expected<std::vector<Splice>, Reload> diff_rows(std::span<const std::uint64_t> old_ids,
                                                     std::span<const std::uint64_t> new_ids) {
    const std::size_t m = old_ids.size();
    const std::size_t n = new_ids.size();
    if (std::ranges::equal(old_ids, new_ids)) return std::vector<Splice>{};
    if (m == 0 || n == 0) return std::unexpected(Reload{});
    if (m < n && std::ranges::equal(old_ids, new_ids.first(m))) return append_splices(m, new_ids);

    std::unordered_map<std::uint64_t, std::size_t> new_index(n * 2);
    for (std::size_t k = 0; k < n; ++k)
        if (!new_index.emplace(new_ids[k], k).second) return std::unexpected(Reload{});

    std::vector<Splice> splices;
    std::vector<std::size_t> survivors;
    std::unordered_set<std::uint64_t> seen(m * 2);
    for (std::size_t i = m; i-- > 0;) {
        if (!seen.insert(old_ids[i]).second) return std::unexpected(Reload{});
        if (auto found = new_index.find(old_ids[i]); found != new_index.end())
            survivors.push_back(found->second);
        else
            splices.push_back({SpliceKind::Delete, i, 0});
    }
    // Collected from the back, so reversing puts the new positions in old row order.
    std::ranges::reverse(survivors);

    std::size_t kept_length = 0;
    const std::vector<bool> kept = longest_increasing(survivors, kept_length);
    // Counts the deletes plus one splice for each new row that does not stay; moves later found
    // needless are counted too.
    if (n + splices.size() - kept_length > max_splices) return std::unexpected(Reload{});

    std::vector<bool> stays(n, false);
    std::vector<bool> survives(n, false);
    for (std::size_t i = 0; i < survivors.size(); ++i) {
        survives[survivors[i]] = true;
        if (kept[i]) stays[survivors[i]] = true;
    }

    std::vector<std::size_t> current = survivors;
    // Goes from the back so that row k + 1 is already placed when k is put before it; the last row
    // finds no successor and goes to the end. For a, b, c becoming c, a, b the survivors are 1, 2,
    // 0; 1 and 2 stay, and k = 0 gives one Move from 2 to 0.
    for (std::size_t k = n; k-- > 0;) {
        if (stays[k]) continue;
        std::optional<std::size_t> from;
        if (survives[k]) {
            const std::size_t j = position_or_end(current, k);
            if (j == current.size()) return std::unexpected(Reload{});
            current.erase(current.begin() + static_cast<std::ptrdiff_t>(j));
            from = j;
        }
        // Searched after the row was taken out, so a move's target is an index in the list without
        // that row.
        const std::size_t t = position_or_end(current, k + 1);
        current.insert(current.begin() + static_cast<std::ptrdiff_t>(t), k);
        if (!from)
            splices.push_back({SpliceKind::Insert, t, 0});
        else if (*from != t)
            splices.push_back({SpliceKind::Move, *from, t});
    }
    return splices;
}

} // namespace kuv
